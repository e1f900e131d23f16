#pragma once
// Everything for tweens in one include. Tweens and sequences play as soon as they are made and
// are stepped by the scene's TweenManager after the scheduler; the default ease is OutQuad.
//
//   auto seq = Sequence::create(object());                  // dies with this component's object
//   seq->append(Tween::scale(img, 1.0f, 0.3f))
//       .join(Tween::fade(img, 0.0f, 0.2f)->setDelay(0.3f))  // starts 0.3 s in, with the scale
//       .appendCallback([this] { onShown(); }).setAutoKill(false);
//   seq->restart();                                          // later: the same animation again
#include "engine/tween/Ease.hpp"
#include "engine/tween/Sequence.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/tween/Tweener.hpp"
