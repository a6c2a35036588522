#pragma once
// Widget changes from any thread: run at once on the GUI thread, otherwise
// handed to it in the order they are asked for.

#include "platform/HandedOver.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace zarnv2 {

template <typename F>
void onGui(QObject* context, F&& f) {
    if (QThread::currentThread() == context->thread()) {
        f();
    } else {
        QMetaObject::invokeMethod(context, handedOver(std::forward<F>(f)), Qt::QueuedConnection);
    }
}

}  // namespace zarnv2
