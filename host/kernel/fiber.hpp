// A function that runs on a stack of its own and can be suspended in the middle.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

#include <boost/context/fiber.hpp>

namespace kvx10::host {

class Fiber {
 public:
  /// `body` starts at the first `resume`.
  explicit Fiber(std::function<void()> body);
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;
  ~Fiber() { cancel(); }

  /// Runs the body until it suspends or ends. An exception that ends it is thrown again here.
  void resume();

  /// From inside the body: returns from `resume`.
  void suspend();

  /// Ends a suspended body by unwinding its stack.
  void cancel();

  [[nodiscard]] bool finished() const { return !context_ && !caller_; }
  [[nodiscard]] bool cancelled() const { return cancelled_; }

 private:
  struct Stack {
    const void* bottom = nullptr;
    std::size_t size = 0;
  };
  class StackAllocator;

  void run();
  void switch_in();

  std::function<void()> body_;
  Stack stack_;
  Stack caller_stack_;
  boost::context::fiber context_;
  boost::context::fiber caller_;
  std::exception_ptr failure_;
  bool cancelled_ = false;
};

}  // namespace kvx10::host
