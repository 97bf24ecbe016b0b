// The background job: one detached thread at a time, waited for through a flag.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace {

struct JobState {
  std::mutex Mutex;
  std::condition_variable Done;
  bool Running = false;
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
  std::thread([&job, body, argument] {
    body(argument);
    std::lock_guard<std::mutex> guard(job.Mutex);
    job.Running = false;
    job.Done.notify_all();
  }).detach();
}

void FinishBackgroundJob() {
  JobState& job = Job();
  std::unique_lock<std::mutex> guard(job.Mutex);
  job.Done.wait(guard, [&job] { return !job.Running; });
}
