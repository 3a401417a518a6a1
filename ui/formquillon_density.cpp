#include "ui/formquillon.h"

// Every use of the support library's density scaling goes through these two functions.
#if __has_include("support/dpiscaling.h")
#include "support/dpiscaling.h"

int TFormQuillon::scaleForDpi(int value)
{
    return support::ScaleForDpi(value);
}

int TFormQuillon::currentDotsPerInch()
{
    return support::CurrentDotsPerInch();
}
#else
// The support library's scaling has not been merged yet: lengths stay at the design density.
int TFormQuillon::scaleForDpi(int value)
{
    return value;
}

int TFormQuillon::currentDotsPerInch()
{
    return 96;
}
#endif
