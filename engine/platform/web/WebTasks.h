#pragma once
// Work cut into browser tasks. One long task keeps the page from painting and
// from answering a tap until it ends; a chain of short ones lets the browser
// in between them, with no wait of its own (a message to the page, not a
// timer or an animation frame).
#include <functional>
#include <vector>

namespace engine {

// Runs `task` in a browser task of its own, after those posted before it.
void PostWebTask(std::function<void()> task);

enum class WebStep {
    Next,   // done: the next step follows in a task of its own
    Later,  // waiting on the browser: this step runs again a few ms on
    Stop,   // failed (and said why): the chain ends here
};

// Runs the steps one task each, in order.
void RunWebSteps(std::vector<std::function<WebStep()>> steps);

}  // namespace engine
