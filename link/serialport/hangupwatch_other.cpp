#include "hangupwatch.h"

// No watch for a hang-up alone here: the line is watched for bytes, which tells a hang-up too.
HangupWatch::HangupWatch() = default;

HangupWatch::~HangupWatch() = default;

bool HangupWatch::watch(int, std::function<void()>)
{
    return false;
}

void HangupWatch::stop() {}

void HangupWatch::noticed() {}
