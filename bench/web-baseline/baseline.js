// The yardstick for the page's CPU figures: the least a page does that has the game's menu
// bar, repaints a whole 400 x 250 canvas every 30 ms for 30 seconds after F2 or a click on
// Start, and then shows one dialog. Like the measuring page it logs the span's length.
"use strict";

const ticks = 1000;
const canvas = document.getElementById("Image1");
const context = canvas.getContext("2d");
const frame = context.createImageData(400, 250);
const dialog = document.getElementById("MessageDlg");
let running = false;

function begin() {
    if (running)
        return;
    running = true;
    const started = performance.now();
    let count = 0;
    const timer = setInterval(() => {
        new Uint32Array(frame.data.buffer).fill(0xff000000);
        context.putImageData(frame, 0, 0);
        if (++count < ticks)
            return;
        clearInterval(timer);
        running = false;
        console.log(`game_seconds=${((performance.now() - started) / 1000).toFixed(3)} ` +
                    `frame_ticks=${count}`);
        dialog.showModal();
        dialog.querySelector("button").focus();
    }, 30);
}

document.addEventListener("keydown", (event) => {
    if (event.key === "F2" && !event.shiftKey && !event.ctrlKey && !event.altKey) {
        event.preventDefault();
        begin();
    }
});
document.getElementById("New1").addEventListener("click", begin);
dialog.querySelector("button").addEventListener("click", () => dialog.close());
document.documentElement.dataset.state = "ready";
