// A form of every kind of component, with the defaults a description may leave out, built
// from tests/description/probe.json by the build; its handlers note what reaches them.
#pragma once

#include "forms.h"

#include <string>
#include <vector>

namespace torvimo {

class TProbeForm : public TForm
{
public:
    static const FormDescription<TProbeForm> Description;

    TImage *Back = nullptr;
    TImage *Front = nullptr;
    TTimer *Clock = nullptr;
    TMainMenu *Spare = nullptr;
    TMenuItem *Unshown = nullptr;
    TMainMenu *Bar = nullptr;
    TMenuItem *Go = nullptr;
    TMenuItem *Off = nullptr;

    void FormCreate(TComponent *Sender) { heard.push_back("FormCreate from " + Sender->Name()); }
    void Tick(TComponent *Sender) { heard.push_back("Tick from " + Sender->Name()); }
    void FormKeyDown(TComponent *, std::uint16_t &Key, TShiftState Shift)
    {
        heard.push_back("FormKeyDown " + std::to_string(Key) + " " + std::to_string(Shift));
    }

    std::vector<std::string> heard;
    // What the window was when Loaded() ran.
    int loadedWidth = 0;
    bool loadedWithMembers = false;

protected:
    void Loaded() override
    {
        heard.push_back("Loaded");
        loadedWidth = ClientWidth();
        loadedWithMembers = Back && Front && Clock && Spare && Unshown && Bar && Go && Off;
    }
};

} // namespace torvimo
