/*
 * Implements the packet queue as a mutex-guarded deque of owned packets and flush markers, each
 * stamped with the serial current when it was put. Put and PutFlush append and signal arrived_.
 * Get pops the oldest entry, either at once or after waiting on arrived_. Abort wakes every waiter
 * for good until Start clears the flag. Start and Flush keep serial_, so serials only grow over
 * the queue's life.
 */
#include "media/player/packet_queue.h"

#include "media/binding/entry_table.h"

namespace media {

void TPacketQueue::DropAll() {
  entries_.clear();
  // serial_ is left alone, so markers put after a Start or Flush still get new serials.
  size_ = 0;
}

void TPacketQueue::Start() {
  std::lock_guard lock(mutex_);
  DropAll();
  aborted_ = false;
}

int TPacketQueue::Put(AVPacket* packet) {
  PacketPtr own(lib::av_packet_alloc());
  if (!own) {
    // Even on failure the caller's packet ends up empty, as it would after a successful Put.
    lib::av_packet_unref(packet);
    return -1;
  }
  lib::av_packet_move_ref(own.get(), packet);
  // Packets from the demuxer normally own their data already; copy the rest
  // so that nothing in the queue points into the demuxer's buffers.
  if (own->data != nullptr && lib::av_packet_make_refcounted(own.get()) < 0) return -1;
  {
    std::lock_guard lock(mutex_);
    // A 4000-byte packet adds 4072 to size_.
    size_ += own->size + kEntryOverhead;
    entries_.push_back({std::move(own), serial_});
  }
  arrived_.notify_one();
  return 0;
}

void TPacketQueue::PutFlush() {
  {
    std::lock_guard lock(mutex_);
    // The serial goes up before the marker is pushed, so the marker carries the new serial and
    // opens it.
    ++serial_;
    entries_.push_back({nullptr, serial_});
    size_ += kEntryOverhead;
  }
  arrived_.notify_one();
}

int TPacketQueue::Get(AVPacket* packet, bool block, bool* flush, int* serial) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (aborted_) return -1;
    if (!entries_.empty()) {
      Entry e = std::move(entries_.front());
      entries_.pop_front();
      size_ -= (e.packet ? e.packet->size : 0) + kEntryOverhead;
      // The lock is released before the packet is handed over. The emptied entry frees its packet
      // holder when it leaves scope.
      lock.unlock();
      *flush = !e.packet;
      if (serial) *serial = e.serial;
      if (e.packet) lib::av_packet_move_ref(packet, e.packet.get());
      return 1;
    }
    if (!block) return 0;
    // The loop checks abort and emptiness again after every wakeup, spurious ones included.
    arrived_.wait(lock);
  }
}

void TPacketQueue::Abort() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  // Every blocked Get has to see the flag, not just one.
  arrived_.notify_all();
}

void TPacketQueue::Flush() {
  std::lock_guard lock(mutex_);
  DropAll();
}

bool TPacketQueue::Aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

int TPacketQueue::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

int64_t TPacketQueue::Size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

int TPacketQueue::Serial() const {
  std::lock_guard lock(mutex_);
  return serial_;
}

}  // namespace media
