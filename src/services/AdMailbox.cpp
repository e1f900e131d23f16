/*
 * Runs the queued letters from a swapped-out list, so a handler that posts cannot disturb the
 * loop.
 */
#include "services/AdMailbox.hpp"

void AdMailbox::deliver() {
    std::vector<Letter> due;
    due.swap(pending_);
    for (Letter& letter : due)
        if (!letter.sender.expired()) letter.deliver();
}
