#pragma once

#include <QString>

// How the serial port stands, as far as the panel can tell without looking into a reply:
// open and answering (or not yet asked), never opened, taken away by the system (an adapter
// pulled out), or open while the last command got no reply at all.
enum class PortState { Answering, NotOpen, Gone, NoReply };

// Why the port needs the user's attention, for its hint; empty while it answers.
QString portProblem(PortState state);
