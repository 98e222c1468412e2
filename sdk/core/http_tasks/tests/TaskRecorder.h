/*
 * Notes the callbacks of an HTTP task in order of arrival and lets a test block until the result
 * is in. The callbacks and waitForResult share one mutex, and only on_result wakes the waiter.
 */
#pragma once

#include "sdk/core/http_tasks/http_task_event_handler.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Records what an HTTP task reports.
struct TaskRecorder : HTTPTaskEventHandler {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::string> events;
    // 12345 means that no result has come; a wait ends early only once on_result has stored
    // another code.
    int code = 12345;
    std::string message;
    std::string uploadId;
    void* task = nullptr;

    void on_upload_id(HTTPUploader*, int length, const char* id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("id");
        // The length bounds the copy, so id needs no terminating zero.
        uploadId.assign(id, static_cast<size_t>(length));
    }
    void on_success(void* t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("success");
        task = t;
    }
    void on_result(void* t, int c, const char* m) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("result");
        task = t;
        code = c;
        message = m;
        done.notify_all();
    }
    bool waitForResult(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a result that came before the wait; false means the time ran
        // out.
        return done.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(ms)),
                             [this] { return code != 12345; });
    }
};
