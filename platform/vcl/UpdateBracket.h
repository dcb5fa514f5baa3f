#pragma once
// Work done inside BeginUpdate / EndUpdate, as Delphi writes
// "BeginUpdate; try ... finally EndUpdate; end".

#include "platform/rtl/ScopeGuard.h"

namespace vcl {

// Runs work between target.BeginUpdate() and target.EndUpdate(); EndUpdate
// runs also when work throws, and the exception goes on.
template <class Target, class Work>
void WithUpdate(Target& target, Work&& work) {
  target.BeginUpdate();
  const rtl::ScopeExit endUpdate([&] { target.EndUpdate(); });
  work();
}

}  // namespace vcl
