// The game's one window: its components, the wiring of their events, and the window side
// of the game (menu bar captions, timers, the playfield and the result message).
#pragma once

#include "forms.h"
#include "game.h"
#include "playfield.h"

#include <optional>
#include <string_view>

namespace torvimo {

class TForm1 : public TForm, public GameWindow
{
public:
    static constexpr std::string_view Class = "TForm1";
    std::string_view ClassName() const override { return Class; }

    // Made by the build from res/form1.json.
    static const FormDescription<TForm1> Description;

    TForm1();

    TImage *Image1 = nullptr;
    TImage *Image2 = nullptr;
    TMainMenu *MainMenu1 = nullptr;
    TMenuItem *New1 = nullptr;
    TMenuItem *N1 = nullptr;
    TMenuItem *N01 = nullptr;
    TMenuItem *HiScore1 = nullptr;
    TMenuItem *N02 = nullptr;
    TMenuItem *K1 = nullptr;
    TMenuItem *N03 = nullptr;
    TTimer *Timer1 = nullptr;
    TTimer *Timer2 = nullptr;

    void FormCreate(TComponent *Sender);
    void New1Click(TComponent *Sender);
    void Timer1Timer(TComponent *Sender);
    void Timer2Timer(TComponent *Sender);
    void FormKeyDown(TComponent *Sender, std::uint16_t &Key, TShiftState Shift);
    void FormKeyUp(TComponent *Sender, std::uint16_t &Key, TShiftState Shift);

    Game &game() { return game_; }

    // GameWindow
    void setStartEnabled(bool enabled) override;
    void setScoreText(std::string_view text) override;
    void setHiScoreText(std::string_view text) override;
    void setTimeText(std::string_view text) override;
    void setFrameTimerEnabled(bool enabled) override;
    void setClockTimerEnabled(bool enabled) override;
    void blankFrame() override;
    void drawFrame(int tx, int ty, int px, int py) override;
    void showResult(std::string_view text) override;

protected:
    void Loaded() override;

private:
    Game game_;
    std::optional<Playfield> playfield_;
};

// The program's main window, made by the application object.
extern TForm1 *Form1;

} // namespace torvimo
