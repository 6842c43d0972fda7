#include "parallel.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovra {

uint32_t parallel_parts(uint64_t work, uint64_t min_work) {
  if (work < min_work)
    return 1;
  const unsigned threads = std::thread::hardware_concurrency();
  if (threads <= 1)
    return 1;
  return threads < PARALLEL_PARTS_MAX ? static_cast<uint32_t>(threads)
                                      : PARALLEL_PARTS_MAX;
}

namespace {

long process_id() {
#if defined(__unix__) || defined(__APPLE__)
  return static_cast<long>(getpid());
#else
  return 0;
#endif
}

// Each part on a thread of its own, started for this pass and joined at
// its end.
void parts_run_on_new_threads(uint32_t parts, parallel_task task, void *data) {
  std::thread threads[PARALLEL_PARTS_MAX];
  bool started[PARALLEL_PARTS_MAX] = {};
  for (uint32_t p = 1; p < parts; ++p) {
    // A thread the system cannot give (its limit on threads, memory for a
    // stack) only costs time: the caller runs that part below.
    try {
      threads[p] =
          std::thread([task, data, p, parts] { task(data, p, parts); });
      started[p] = true;
    } catch (...) {
    }
  }
  task(data, 0, parts);
  for (uint32_t p = 1; p < parts; ++p) {
    if (started[p])
      threads[p].join();
    else
      task(data, p, parts);
  }
}

// Workers kept from one pass to the next. Starting and joining three
// threads took 0.1 to 0.7 ms on the machines we measured, and a load of
// a million clauses makes about thirty passes. Between passes the workers
// wait, and they end with the pool, when the module is unloaded or the
// process ends, so that no thread is left in code that is gone. One
// caller's pass runs on them at a time; a second caller meanwhile, or a
// child of fork (which has none of the threads), starts threads of its
// own as before.
class worker_pool {
public:
  ~worker_pool();
  // Runs the pass with the workers' help unless they are in use or belong
  // to another process: whether it did.
  bool run(uint32_t parts, parallel_task task, void *data);
  bool of_this_process() const { return started == 0 || owner == process_id(); }

private:
  void work(uint32_t worker, uint64_t seen);
  void workers_start(uint32_t wanted);

  std::mutex user; // held by the caller whose pass runs
  std::mutex mutex;
  std::condition_variable pass_begun;
  std::condition_variable pass_ended;
  std::thread threads[PARALLEL_PARTS_MAX - 1];
  uint32_t started = 0;
  long owner = 0; // the process that started them
  // Under mutex: the pass, its number, and how many of its parts still
  // run on workers; worker w runs part w + 1 of each pass that has one.
  uint64_t pass = 0;
  uint32_t running = 0;
  parallel_task task = nullptr;
  void *data = nullptr;
  uint32_t parts = 0;
  bool ending = false;
};

worker_pool::~worker_pool() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    ending = true;
  }
  pass_begun.notify_all();
  for (uint32_t w = 0; w < started; ++w)
    threads[w].join();
}

void worker_pool::work(uint32_t worker, uint64_t seen) {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    pass_begun.wait(lock, [&] { return ending || pass != seen; });
    if (ending)
      return;
    seen = pass;
    const uint32_t part = worker + 1;
    if (part >= parts)
      continue;
    const parallel_task pass_task = task;
    void *const pass_data = data;
    const uint32_t pass_parts = parts;
    lock.unlock();
    pass_task(pass_data, part, pass_parts);
    lock.lock();
    if (--running == 0)
      pass_ended.notify_one();
  }
}

// A signal sent to the process goes to one of its threads that does not
// block it: the workers block every signal from their start, so that the
// host's threads get them as before.
void worker_pool::workers_start(uint32_t wanted) {
  if (started >= wanted)
    return;
#if defined(__unix__) || defined(__APPLE__)
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
#endif
  for (; started < wanted; ++started) {
    // A thread the system cannot give only costs time: the caller runs
    // the parts no worker takes.
    try {
      threads[started] = std::thread(&worker_pool::work, this, started, pass);
    } catch (...) {
      break;
    }
    owner = process_id();
  }
#if defined(__unix__) || defined(__APPLE__)
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

bool worker_pool::run(uint32_t pass_parts, parallel_task pass_task,
                      void *pass_data) {
  const std::unique_lock<std::mutex> use(user, std::try_to_lock);
  if (!use.owns_lock() || !of_this_process())
    return false;
  std::unique_lock<std::mutex> lock(mutex);
  workers_start(pass_parts - 1);
  const uint32_t on_workers =
      pass_parts - 1 < started ? pass_parts - 1 : started;
  task = pass_task;
  data = pass_data;
  parts = pass_parts;
  running = on_workers;
  ++pass;
  lock.unlock();
  pass_begun.notify_all();
  pass_task(pass_data, 0, pass_parts);
  for (uint32_t p = on_workers + 1; p < pass_parts; ++p)
    pass_task(pass_data, p, pass_parts);
  lock.lock();
  pass_ended.wait(lock, [&] { return running == 0; });
  return true;
}

// The pool lives as long as the module. A child of fork inherits the
// pool's memory but not its threads, which it must neither join nor let
// the std::thread destructors see: it leaves the pool as it is. A pass
// that a later destructor of the module might still run starts threads
// of its own.
struct pool_holder {
  worker_pool *pool = new (std::nothrow) worker_pool;
  ~pool_holder() {
    if (pool != nullptr && pool->of_this_process())
      delete pool;
    pool = nullptr;
  }
};

} // namespace

void parallel_run(uint32_t parts, parallel_task task, void *data) {
  if (parts > PARALLEL_PARTS_MAX)
    parts = PARALLEL_PARTS_MAX;
  if (parts <= 1) {
    task(data, 0, 1);
    return;
  }
  static pool_holder holder;
  if (holder.pool == nullptr || !holder.pool->run(parts, task, data))
    parts_run_on_new_threads(parts, task, data);
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
namespace {

struct populate_range {
  uintptr_t begin; // page-aligned
  uintptr_t end;
};

void pages_populate(void *data, uint32_t part, uint32_t parts) {
  const populate_range &range = *static_cast<const populate_range *>(data);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t pages = (range.end - range.begin) / page;
  const uintptr_t from = range.begin + pages * part / parts * page;
  const uintptr_t to = range.begin + pages * (part + 1) / parts * page;
  // A page the call cannot map (a system without the advice, memory short)
  // is left to fault at its first write, as any other.
  if (to > from)
    (void)madvise(reinterpret_cast<void *>(from), to - from,
                  MADV_POPULATE_WRITE);
}

} // namespace

void memory_populate(void *begin, uint64_t bytes) {
  if (bytes < POPULATE_BYTES_MIN)
    return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  // The pages at either end may hold other data, which the advice leaves
  // as it is.
  const uintptr_t last = first + static_cast<uintptr_t>(bytes);
  populate_range range{first / page * page, (last + page - 1) / page * page};
  parallel_run(parallel_parts(bytes, POPULATE_BYTES_MIN), pages_populate,
               &range);
}
#else
void memory_populate(void *, uint64_t) {}
#endif

} // namespace tovra
