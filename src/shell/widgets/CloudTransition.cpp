#include "shell/widgets/CloudTransition.h"

#include "engine/Node.h"
#include "engine/Template.h"

namespace bz {

void CloudTransition::Display(std::function<void()> onComplete, std::function<void()> onInterval) {
    // A curtain asked for while one runs does not cut the first short: both run to the end and
    // every caller gets its onInterval and onComplete, or a screen swap would be lost.
    Sequence sequence = NewSequence(GetNode());
    if (_Left) {
        sequence.Append(DoLocalMoveX(*_Left, 0.0f, MoveSeconds));
    } else {
        sequence.AppendInterval(MoveSeconds);
    }
    if (_Right) {
        sequence.Join(DoLocalMoveX(*_Right, 0.0f, MoveSeconds));
    }
    sequence.AppendInterval(HoldSeconds);
    sequence.AppendCallback([onInterval = std::move(onInterval)] {
        if (onInterval) {
            onInterval();
        }
    });
    if (_Left) {
        sequence.Append(DoLocalMoveX(*_Left, -_Left->RectSize().x, MoveSeconds));
    } else {
        sequence.AppendInterval(MoveSeconds);
    }
    if (_Right) {
        sequence.Join(DoLocalMoveX(*_Right, _Right->RectSize().x, MoveSeconds));
    }
    sequence.AppendCallback([onComplete = std::move(onComplete)] {
        if (onComplete) {
            onComplete();
        }
    });
    running = sequence;
}

void CloudTransition::Load(TemplateReader& reader) {
    reader.Bind("_Left", _Left);
    reader.Bind("_Right", _Right);
}

}  // namespace bz
