/*
 * Runs requests one after another: one made from inside another is only queued, and the outermost
 * call's loop runs it.
 */
#include "commandgate.h"

void CommandGate::request(Request request)
{
    waiting.push_back(std::move(request));
    if (running)
        return;
    running = true;
    while (!waiting.empty()) {
        Request next = std::move(waiting.front());
        // Taken out before it runs, as the request may itself clear the queue.
        waiting.pop_front();
        next();
    }
    running = false;
}
