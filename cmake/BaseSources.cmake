# The window-free base that the stand-alone sanitizer builds (fuzz/, tests/models/asan/, the
# audio hand-over under ThreadSanitizer) compile with their own sources: the platform's process-wide state and messages, and the persistence
# helpers for whole files and project paths. One list, so a file these come to need is added once.
function(velloran_base_sources out root)
  set(${out}
    ${root}/persistence/ProjectPath.cpp
    ${root}/persistence/WholeFile.cpp
    ${root}/platform/Platform.cpp
    ${root}/platform/Diagnostics.cpp
    ${root}/platform/Messages.cpp
    ${root}/platform/ShellState.cpp
    PARENT_SCOPE)
endfunction()
