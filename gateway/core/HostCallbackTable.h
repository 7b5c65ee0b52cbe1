#pragma once
// The host's eleven callbacks, in slot order, as the public header declares them for hosts.
#include "../include/trelink.h"
