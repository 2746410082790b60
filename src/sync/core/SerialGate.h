#pragma once

#include <coroutine>
#include <deque>

namespace welmora::sync {

// Lets asynchronous work of one kind run one at a time on the event loop:
//     auto turn = co_await gate.enter();   // waits while another holds the gate
//     ...                                  // the gate is left when `turn` goes
// Waiters get their turn in arrival order, each on a later turn of the event
// loop. The gate must outlive everything that waits on it.
class SerialGate {
public:
    class Turn {
    public:
        explicit Turn(SerialGate* gate) : gate_(gate) {}
        Turn(Turn&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (gate_) {
                gate_->leave();
            }
        }

    private:
        SerialGate* gate_;
    };

    class Awaiter {
    public:
        explicit Awaiter(SerialGate& gate) : gate_(gate) {}
        bool await_ready()
        {
            if (gate_.busy_) {
                return false;
            }
            gate_.busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { gate_.waiters_.push_back(waiter); }
        Turn await_resume() { return Turn(&gate_); }

    private:
        SerialGate& gate_;
    };

    SerialGate() = default;
    SerialGate(const SerialGate&) = delete;
    SerialGate& operator=(const SerialGate&) = delete;

    Awaiter enter() { return Awaiter(*this); }
    bool isBusy() const { return busy_; }
    int waiting() const { return static_cast<int>(waiters_.size()); }

private:
    void leave();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace welmora::sync
