#pragma once
// A pseudo-terminal whose output is read away as it comes and counted: what a drawer writes to
// its slave end costs what a real terminal would be sent.
#include <atomic>
#include <thread>

namespace bench {

class PtySink {
 public:
  PtySink(int columns, int rows);
  ~PtySink();
  PtySink(const PtySink&) = delete;
  PtySink& operator=(const PtySink&) = delete;

  int slave() const { return slave_; }
  // The bytes read so far; waits until what was written before the call has been read.
  long Bytes();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<long> bytes_{0};
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

}  // namespace bench
