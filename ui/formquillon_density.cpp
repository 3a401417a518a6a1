#include "ui/formquillon.h"

#include "support/dpiscaling.h"

// Every use of the support library's density scaling goes through these two functions.
int TFormQuillon::scaleForDpi(int value)
{
    return support::ScaleForDpi(value);
}

int TFormQuillon::currentDotsPerInch()
{
    return support::CurrentDotsPerInch();
}
