// The program's start-up: bring up the application, title it, make the main window and run
// the message loop until that window closes. Shared by the game and its test and measuring
// builds.
#pragma once

#include "forms.h"

#include <tuple>

namespace torvimo {

// Companions: objects a build keeps beside its main window while the loop runs, made once the
// window is and gone before the application.
template <class... Companions, class Form>
int RunApplication(int argc, char *argv[], Form *&mainForm)
{
    // The program's Application from here on.
    TApplication application(argc, argv);
    if (!Application->Initialize())
        return 1;
    Application->setTitle("Torvimo");
    Application->setDesktopId("org.torvimo.Torvimo");
    Application->CreateForm(mainForm);
    [[maybe_unused]] std::tuple<Companions...> companions;
    return Application->Run();
}

} // namespace torvimo
