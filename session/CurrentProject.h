#pragma once
// The one current project. Loads build a new Demo first and swap it in only when that worked;
// the transport's tempo follows the swap.

#include <memory>

namespace velloran {

class Demo;

// The current project; start-up installs one before anything uses it.
Demo& currentDemo();
bool hasCurrentDemo();
// Makes `demo` current (the transport reads its tempo from now on, the loop event is cleared); returns the previous one so
// the caller decides when it is released (after clearing anything that refers into it).
std::unique_ptr<Demo> replaceCurrentDemo(std::unique_ptr<Demo> demo);

}  // namespace velloran
