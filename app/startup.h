// The program's start-up: bring up the application, title it, make the main window and run
// the message loop until that window closes. Shared by the game and its measuring build.
#pragma once

#include "forms.h"

namespace torvimo {

template <class Form> int RunApplication(int argc, char *argv[], Form *&mainForm)
{
    // The program's Application from here on.
    TApplication application(argc, argv);
    if (!Application->Initialize())
        return 1;
    Application->setTitle("Torvimo");
    Application->setDesktopId("org.torvimo.Torvimo");
    Application->CreateForm(mainForm);
    return Application->Run();
}

} // namespace torvimo
