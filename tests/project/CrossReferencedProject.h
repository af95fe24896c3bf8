#pragma once
// A project in which every kind of object is referenced from everywhere it can be, for the
// tests of the project edits and of the undo history. Needs a GL context.

#include <memory>

namespace velloran {
class Demo;
}

namespace velloran::test {

// Every kind referenced from everywhere it can be: an effect drawn by two events, listed twice
// as input of another and once of a third; a texture used twice by one effect; an event twice
// in one group and in a second group; groups used by several group events; scenes linked to
// each other and sharing a model; the loop and camera-control events set.
std::unique_ptr<Demo> makeCrossReferencedProject();

}  // namespace velloran::test
