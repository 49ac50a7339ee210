#pragma once
// What the element model asks of the drawing target that rendered an element in script mode
// (the element's iteratedWith). The script sprite's target implements it.
namespace kestrin::svg::element {

class ScriptSpriteLink {
public:
    // On the stage, with the sprite and every parent visible.
    virtual bool spriteVisible() const = 0;
    // A reloaded element is drawn afresh into the same sprite.
    virtual void clearSpriteGraphics() = 0;

protected:
    ~ScriptSpriteLink() = default;
};

}  // namespace kestrin::svg::element
