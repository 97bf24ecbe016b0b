// The background job: one detached thread at a time, waited for through a flag.
#include <condition_variable>
#include <mutex>

#include "platform/platform.h"

namespace {

struct JobState {
  std::mutex Mutex;
  std::condition_variable Done;
  bool Running = false;
  void (*Body)(void*) = nullptr;
  void* Argument = nullptr;
};

// Never destroyed: a job may still be running while the process exits.
JobState& Job() {
  static JobState* state = new JobState;
  return *state;
}

}  // namespace

void StartBackgroundJob(void (*body)(void*), void* argument) {
  JobState& job = Job();
  FinishBackgroundJob();
  {
    std::lock_guard<std::mutex> guard(job.Mutex);
    job.Running = true;
  }
  job.Body = body;
  job.Argument = argument;
  auto run = [](void*) {
    JobState& state = Job();
    state.Body(state.Argument);
    std::lock_guard<std::mutex> guard(state.Mutex);
    state.Running = false;
    state.Done.notify_all();
  };
  // Without a thread to spare, the job runs now, on this one.
  if (!StartThread(run, nullptr)) run(nullptr);
}

void FinishBackgroundJob() {
  JobState& job = Job();
  std::unique_lock<std::mutex> guard(job.Mutex);
  job.Done.wait(guard, [&job] { return !job.Running; });
}
