#include "form1.h"

using namespace torvimo;

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    if (!Application.Initialize())
        return 1;
    Application.setTitle(QStringLiteral("Torvimo"));
    Application.setDesktopId(QStringLiteral("org.torvimo.Torvimo"));
    Application.CreateForm(Form1);
    return Application.Run();
}
