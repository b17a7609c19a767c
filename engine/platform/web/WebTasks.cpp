#include "engine/platform/web/WebTasks.h"

#include <emscripten.h>

#include <deque>
#include <memory>
#include <utility>

namespace {

std::deque<std::function<void()>> g_tasks;

// One message per task: the page's own events and paints may come between.
// clang-format off
EM_JS(void, stampede_post_task, (), {
    if (!Module['stampedeTaskPort']) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { _stampede_web_run_task(); };
        Module['stampedeTaskPort'] = channel.port2;
    }
    Module['stampedeTaskPort'].postMessage(0);
});
// clang-format on

using Steps = std::vector<std::function<engine::WebStep()>>;

void RunStep(const std::shared_ptr<Steps>& steps, size_t at);

struct Retry {
    std::shared_ptr<Steps> steps;
    size_t at;
};

void RetryStep(void* data) {
    std::unique_ptr<Retry> retry(static_cast<Retry*>(data));
    RunStep(retry->steps, retry->at);
}

void RunStep(const std::shared_ptr<Steps>& steps, size_t at) {
    if (at >= steps->size()) return;
    switch ((*steps)[at]()) {
        case engine::WebStep::Next:
            engine::PostWebTask([steps, at] { RunStep(steps, at + 1); });
            break;
        case engine::WebStep::Later:
            // A timer, not a message: a busy loop would take the processor
            // from the very work it waits for.
            emscripten_async_call(&RetryStep, new Retry{steps, at}, 4);
            break;
        case engine::WebStep::Stop:
            break;
    }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void stampede_web_run_task() {
    if (g_tasks.empty()) return;
    std::function<void()> task = std::move(g_tasks.front());
    g_tasks.pop_front();
    task();
}

namespace engine {

void PostWebTask(std::function<void()> task) {
    g_tasks.push_back(std::move(task));
    stampede_post_task();
}

void RunWebSteps(std::vector<std::function<WebStep()>> steps) {
    auto shared = std::make_shared<Steps>(std::move(steps));
    PostWebTask([shared] { RunStep(shared, 0); });
}

}  // namespace engine
