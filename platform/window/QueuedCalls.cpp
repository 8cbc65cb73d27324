#include "platform/window/QueuedCalls.h"

#include "platform/window/Dispatch.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

TQueuedCalls::TQueuedCalls() : receiver_(std::make_unique<QObject>()) {}

// Qt removes the events posted to an object as it is deleted: the calls not run yet go with it.
TQueuedCalls::~TQueuedCalls() = default;

void TQueuedCalls::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        receiver_.get(), [call = std::move(call)] { Dispatch(call); }, Qt::QueuedConnection);
}
