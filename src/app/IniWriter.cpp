#include "app/IniWriter.h"

#include "app/ThrowableViewer.h"

namespace zarnv2 {

void IniWriter::run() {
    try {
        for (;;) {
            save();
            Thread::sleep(AUTOSAVE_PERIOD_MS);
        }
    } catch (...) {
        ThrowableViewer::display(std::current_exception());
    }
}

// Nothing is written yet.
void IniWriter::save() {}

}  // namespace zarnv2
