#pragma once

class QFileDevice;

namespace welmora::store {

// Makes what was written to an open file durable: Qt's buffer and then the
// operating system's buffers of the file go to the disk. False when that
// failed; nothing is thrown.
bool syncToDisk(QFileDevice& file);

}  // namespace welmora::store
