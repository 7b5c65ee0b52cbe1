/*
 * Builds a fresh std::random_device on each call and returns one draw.
 */
#include "RandomSource.h"

#include <random>

uint32_t systemRandom() {
    std::random_device device;
    return static_cast<uint32_t>(device());
}
