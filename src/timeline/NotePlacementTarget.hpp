#pragma once
// What the music timeline needs from the gameplay controller: whether a tile is free, and where
// to put the next note. InGameController implements it; the timeline holds only this view of it.
class NotePlacementTarget {
public:
    // Stands for "no neighbour" in the distances handed over.
    static constexpr float NO_NEIGHBOUR = -10000.0f;

    virtual ~NotePlacementTarget() = default;

    // True while at least one pooled tile is free.
    virtual bool CanCreateEvent() = 0;
    // Distances of the next note and of the two previous ones (NO_NEIGHBOUR: none known).
    virtual void computeYOfNextNotesAnd2PreviousNotes(float y, float y1, float y2) = 0;
    // distance: twice the audio seconds from the scheduling clock to the note; sample: its start.
    virtual void InitilizeSimpleNote(float distance, float sample, int payload) = 0;
    // scaleY: the hold's length in tile heights (8 per audio second at note speed 2).
    virtual void InitilizeLongNote(float distance, float scaleY, float sample, int payload) = 0;
    // True while the run is being played (not paused, not over).
    virtual bool isPlaying() = 0;
    // True while the run is paused, to be resumed.
    virtual bool isPaused() const { return false; }
    // Seconds of the frames in which a pause held the field still, summed over the run: a music
    // start still due waits as long.
    virtual double heldSeconds() const { return 0.0; }
};
