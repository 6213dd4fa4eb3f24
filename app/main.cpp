/*
 * Hands Form1 to RunApplication and returns its result, 1 when initialising fails.
 */
#include "form1.h"
#include "startup.h"

int main(int argc, char *argv[])
{
    return torvimo::RunApplication(argc, argv, torvimo::Form1);
}
