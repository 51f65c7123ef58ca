// The device's side of an exchange that a job step or an exported call brackets: the
// device lock, and the status a failed exchange leaves.
#pragma once

#include "driver/device/models/device_state.h"
#include "driver/device/transport/io_object.h"
#include "driver/support/status_codes.h"

// IoLockStart for the life of the object, IoLockEnd exactly once at its end (also when
// the start failed). Held() tells whether the start succeeded.
class DeviceLock {
public:
    explicit DeviceLock(DeviceState* pDevice, bool blTake = true)
        : pIo_(blTake ? pDevice->pIoObject : nullptr), blHeld_(pIo_ && pIo_->IoLockStart())
    {
    }
    ~DeviceLock()
    {
        if (pIo_) pIo_->IoLockEnd();
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    bool Held() const { return blHeld_; }

private:
    IoObject* pIo_;
    bool blHeld_;
};

// The I/O object's status after a failed exchange. One that failed without a status (a
// refused answer) gives -MOKU_SYSTEM_ERROR, so that a failure never reads as success.
inline long IoFailureStatus(const DeviceState* pDevice)
{
    const long lStatus = pDevice->pIoObject->GetStatus();
    return lStatus != 0 ? lStatus : -MOKU_SYSTEM_ERROR;
}
