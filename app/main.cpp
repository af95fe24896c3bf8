#include "app/Application.h"
#include "platform/Platform.h"

int main(int, char**) {
    // The command line is ignored: the program only needs its own path (footer check, export).
    return velloran::runApplication(velloran::platform::executablePath());
}
