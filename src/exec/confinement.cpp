// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/confinement.h"

#include <cerrno>
#include <sys/prctl.h>

namespace drevolk {

namespace {

rlimit hard(rlim_t limit)
{
    // Soft and hard limit alike, so the confined process cannot raise it back.
    return {limit, limit};
}

} // namespace

std::unique_ptr<Confinement> Confinement::prepare(const ConfinementPlan& plan, std::string& error)
{
    error.clear();
    // The constructor reports through `error`; any text there, even after part of the ruleset was
    // built, discards the whole object.
    std::unique_ptr<Confinement> made(new Confinement(plan, error));
    if (!error.empty())
        return nullptr;
    return made;
}

Confinement::Confinement(const ConfinementPlan& plan, std::string& error)
    : filter_(plan.deniedCalls), addressSpace_(hard(plan.addressSpaceBytes)),
      fileSize_(hard(plan.fileSizeBytes)),
      // The soft limit's SIGXCPU ends it; one that ignores that is killed a second later.
      processor_{plan.processorSeconds,
                 plan.processorSeconds == RLIM_INFINITY ? RLIM_INFINITY : plan.processorSeconds + 1}
{
    // Without Landlock, rules_ stays null and apply skips that step.
    if (plan.landlockVersion <= 0)
        return;
    rules_ = std::make_unique<LandlockRules>(plan.landlockVersion, error);
    // LandlockRules has already written `error`, which prepare turns into a null result.
    if (rules_->invalid())
        return;
    for (const auto& [path, access] : plan.paths)
        if (!rules_->allow(path, access, error))
            return;
    for (const auto& [fd, access] : plan.files)
        if (!rules_->allow(fd, access, error))
            return;
}

int Confinement::applyInChild() const noexcept
{
    return apply(true);
}

int Confinement::applyToSelf() const noexcept
{
    return apply(false);
}

int Confinement::apply(bool withLimits) const noexcept
{
    // No new privileges comes first: without it an unprivileged process may not restrict itself
    // with Landlock or seccomp.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (withLimits &&
        (::setrlimit(RLIMIT_AS, &addressSpace_) != 0 ||
         ::setrlimit(RLIMIT_FSIZE, &fileSize_) != 0 || ::setrlimit(RLIMIT_CPU, &processor_) != 0))
        return errno;
    if (rules_) {
        if (const int error = rules_->restrictSelf(); error != 0)
            return error;
    }
    // The filter loads last, so the calls made before it are not subject to it.
    return filter_.load();
}

} // namespace drevolk
