/*
 * Stores the event handlers of a full-screen advert in one list per event and calls them in the
 * order they were added. One mutex guards all six lists, so a handler can be added on one thread
 * while an event is raised on another. Empty functions are dropped on entry, so the raise methods
 * call each entry untested.
 */
#include "engine/ads/ads_sdk.h"

namespace engine::ads {

void FullScreenAd::onAdPaid(std::function<void(const AdValue&)> fn) {
    std::lock_guard<std::mutex> lock(handlersMutex_);
    if (fn) paid_.push_back(std::move(fn));
}
void FullScreenAd::onAdImpressionRecorded(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(handlersMutex_);
    if (fn) impression_.push_back(std::move(fn));
}
void FullScreenAd::onAdClicked(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(handlersMutex_);
    if (fn) clicked_.push_back(std::move(fn));
}
void FullScreenAd::onAdFullScreenContentOpened(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(handlersMutex_);
    if (fn) opened_.push_back(std::move(fn));
}
void FullScreenAd::onAdFullScreenContentClosed(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(handlersMutex_);
    if (fn) closed_.push_back(std::move(fn));
}
void FullScreenAd::onAdFullScreenContentFailed(std::function<void(const AdError&)> fn) {
    std::lock_guard<std::mutex> lock(handlersMutex_);
    if (fn) failed_.push_back(std::move(fn));
}

// Handlers run on a copy of the list, outside the lock: a handler may add handlers or destroy the advert.
void FullScreenAd::raisePaid(const AdValue& value) {
    // The loop keeps the copied list alive to its end and touches no member in between. A handler
    // added while it runs is called from the next event on.
    for (auto& fn : copy(paid_)) fn(value);
}
void FullScreenAd::raiseImpression() {
    for (auto& fn : copy(impression_)) fn();
}
void FullScreenAd::raiseClicked() {
    for (auto& fn : copy(clicked_)) fn();
}
void FullScreenAd::raiseOpened() {
    for (auto& fn : copy(opened_)) fn();
}
void FullScreenAd::raiseClosed() {
    for (auto& fn : copy(closed_)) fn();
}
void FullScreenAd::raiseFailed(const AdError& error) {
    for (auto& fn : copy(failed_)) fn(error);
}

}  // namespace engine::ads
