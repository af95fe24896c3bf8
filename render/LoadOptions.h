#pragma once
// How a project's objects are made as it loads, passed from the project loaders down to each
// object that owns GL, font or sound state; an object keeps the options it was made with for
// its later rebuilds.

namespace velloran {

struct LoadOptions {
    // Keep what is stored and make no GL object, open no font and decode no sound: for the tools
    // that read, convert, inspect or plan a render of a project without a window, GL context or
    // mixer. Such a project has the same stored contents, digests and reports as a full load.
    bool dataOnly = false;
};

}  // namespace velloran
