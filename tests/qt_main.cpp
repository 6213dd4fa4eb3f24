// Entry of the test programs that need the toolkit: one application object for all tests,
// on the offscreen platform unless a display platform is chosen.
#include "native.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    torvimo::TApplication application(argc, argv);
    if (!application.Initialize())
        return 1;
    application.setTitle("Torvimo");
    return RUN_ALL_TESTS();
}
