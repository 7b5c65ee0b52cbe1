#pragma once
// The ICQ login's password roasting.
#include "Descriptors.h"

// XORs byte i of the password with byte (i mod 16) of the ICQ roasting table, in place; returns
// the length.
int roastPassword(TDes8& password);
