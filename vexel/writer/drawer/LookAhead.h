#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <utility>

#include "quelm/Errors.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

// Makes items 0..count-1 in order on a worker thread, at most `ahead` of them
// made and not yet taken. The taker takes each item once, in order; a
// failure reaches it at the item that failed, with the frames it had on the
// worker. The destructor stops the worker (after at most the item in hand)
// and joins it.
template <class Result>
class LookAhead {
public:
    using Make = std::function<Result(std::size_t index)>;

    // frame names the worker's own frames (a failure that is no
    // Quelm::Errors). The worker starts last: a failure before it leaves no
    // thread behind.
    LookAhead(std::size_t count, Make make, const char* frame, std::ptrdiff_t ahead = 3)
        : make_(std::move(make)), frame_(frame), slots_(std::make_unique<Slot[]>(count)), count_(count),
          ahead_(ahead)
    {
        worker_ = std::thread([this] { Run(); });
    }

    ~LookAhead()
    {
        stop_.store(true, std::memory_order_release);
        ahead_.release();
        worker_.join();
    }

    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    std::size_t Count() const { return count_; }

    // Waits for item index and hands it over. The worker's failure on this
    // item (or before it) is raised here; with no failure recorded,
    // "Vexel::inconsistency". An item out of order, or taken twice, raises
    // "Vexel::inconsistency" at once: its wait would never end.
    Result Take(std::size_t index, const char* function, int line, const Quelm::WString& data)
    {
        if (index != next_ || index >= count_)
            Raise(inconsistency, function, line, data);
        Slot& slot = slots_[index];
        slot.ready.acquire();
        ++next_;
        if (!slot.result) {
            // Posted again, so that nothing waits on this slot for ever.
            slot.ready.release();
            --next_;
            const std::lock_guard<std::mutex> guard(errorLock_);
            if (errors_.empty())
                Raise(inconsistency, function, line + 4, data);
            throw Quelm::Errors(errors_);
        }
        Result result = std::move(*slot.result);
        slot.result.reset();
        ahead_.release();
        return result;
    }

private:
    struct Slot {
        std::counting_semaphore<> ready{0};
        std::optional<Result> result;
    };

    void Run() noexcept
    {
        std::size_t i = 0;
        try {
            for (; i < count_; ++i) {
                ahead_.acquire();
                if (stop_.load(std::memory_order_acquire))
                    return;
                slots_[i].result.emplace(make_(i));
                slots_[i].ready.release();
            }
            return;
        } catch (const Quelm::Errors& e) {
            Fail(i, Quelm::Errors(e));
        } catch (const std::exception& e) {
            Fail(i, Quelm::Errors(Quelm::StdExceptionToErrorData(e), frame_, 60));
        } catch (...) {
            Fail(i, Quelm::Errors(MakeErrorData(unknown), frame_, 64));
        }
    }

    // Records the failure, then posts the failing slot and every later one
    // (none of them filled), so a taker of any of them gets the failure.
    void Fail(std::size_t failed, Quelm::Errors errors) noexcept
    {
        {
            const std::lock_guard<std::mutex> guard(errorLock_);
            errors_ = std::move(errors);
        }
        for (std::size_t i = failed; i < count_; ++i)
            slots_[i].ready.release();
    }

    Make make_;
    const char* frame_;
    std::unique_ptr<Slot[]> slots_;
    std::size_t count_;
    std::size_t next_ = 0; // the taker's side only
    std::mutex errorLock_;
    Quelm::Errors errors_;
    std::counting_semaphore<> ahead_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

} // namespace Zorvane::Vexel
