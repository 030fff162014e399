#include "kernel/fiber.hpp"

#include <utility>

#include <boost/context/protected_fixedsize_stack.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kvx10::host {
namespace {

/// Address space only: a page becomes memory when it is first touched. The sizes that tasks ask for
/// are those of 32-bit code without a sanitizer, so every stack gets this one instead.
constexpr std::size_t stack_size = 1024 * 1024;

/// Thrown at the point where a cancelled fiber waits.
struct Unwind {};

// AddressSanitizer has to be told about every change of stacks.
#if defined(__SANITIZE_ADDRESS__)
void announce_switch(void** frames, const void* bottom, std::size_t size) {
  __sanitizer_start_switch_fiber(frames, bottom, size);
}
void confirm_switch(void* frames, const void** old_bottom, std::size_t* old_size) {
  __sanitizer_finish_switch_fiber(frames, old_bottom, old_size);
}
void forget_stack(const void* bottom, std::size_t size) {
  __asan_unpoison_memory_region(bottom, size);
}
#else
void announce_switch(void**, const void*, std::size_t) {}
void confirm_switch(void*, const void**, std::size_t*) {}
void forget_stack(const void*, std::size_t) {}
#endif

}  // namespace

/// A stack with a guard page, whose place the fiber gets to know.
class Fiber::StackAllocator {
 public:
  explicit StackAllocator(Stack& stack) : stack_{&stack} {}

  boost::context::stack_context allocate() {
    const auto context = pages_.allocate();
    *stack_ = {static_cast<const char*>(context.sp) - context.size, context.size};
    return context;
  }

  void deallocate(boost::context::stack_context& context) {
    forget_stack(stack_->bottom, stack_->size);
    pages_.deallocate(context);
  }

 private:
  Stack* stack_;
  boost::context::protected_fixedsize_stack pages_{stack_size};
};

Fiber::Fiber(std::function<void()> body)
    : body_{std::move(body)},
      context_{std::allocator_arg, StackAllocator{stack_}, [this](boost::context::fiber&& caller) {
                 caller_ = std::move(caller);
                 run();
                 return std::move(caller_);
               }} {}

void Fiber::run() {
  confirm_switch(nullptr, &caller_stack_.bottom, &caller_stack_.size);
  try {
    if (!cancelled_) body_();
  } catch (const Unwind&) {  // NOLINT(bugprone-empty-catch): the stack is unwound, as intended
  } catch (...) {
    failure_ = std::current_exception();
  }
  announce_switch(nullptr, caller_stack_.bottom, caller_stack_.size);
}

void Fiber::switch_in() {
  void* frames = nullptr;
  announce_switch(&frames, stack_.bottom, stack_.size);
  context_ = std::move(context_).resume();
  confirm_switch(frames, nullptr, nullptr);
}

void Fiber::resume() {
  switch_in();
  if (failure_) [[unlikely]] {
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
}

void Fiber::suspend() {
  void* frames = nullptr;
  announce_switch(&frames, caller_stack_.bottom, caller_stack_.size);
  caller_ = std::move(caller_).resume();
  confirm_switch(frames, &caller_stack_.bottom, &caller_stack_.size);
  if (cancelled_) throw Unwind{};
}

void Fiber::cancel() {
  cancelled_ = true;
  if (context_) switch_in();
}

}  // namespace kvx10::host
