// The built-in animations as constant frame chains. A chain is named by the
// frame it starts with; loops lead back to the first listed frame.
#include "game/render/images.h"

namespace {
// End mark alone, for final frames whose next pointer is null and that don't ask for deletion:
// crumbleanim and caughtanim.
constexpr uint16_t LAST = ANIMF_LAST;
// Marks the frame that closes a cycle back to frame 0. Only bombanim and remotebombanim carry it;
// the other cycles have flags 0 and repeat through their next pointers alone, so this flag doesn't
// tell whether a chain repeats.
constexpr uint16_t LOOP = ANIMF_LAST | ANIMF_LOOP;
// Also goes with a null next pointer, on chains whose last frame asks for deletion: splashanim and
// the flame segments.
constexpr uint16_t DELETE = ANIMF_LAST | ANIMF_DELETEAFTEREND;
}  // namespace


// The fields of a frame are its ticks, flags, image, next frame and a value that is 0 throughout.
// An array's name is already in scope inside its own initialiser, so its frames can link to each
// other here. Size and links are written by hand: a frame inserted in the middle shifts every
// later index. One round takes 6 * 10 = 60 ticks, with images 5 and 6 shown on the way to 7 and
// again on the way back.
const ANIM bombanim[6] = {
    {10, 0, &images[1], &bombanim[1], 0},
    {10, 0, &images[5], &bombanim[2], 0},
    {10, 0, &images[6], &bombanim[3], 0},
    {10, 0, &images[7], &bombanim[4], 0},
    {10, 0, &images[6], &bombanim[5], 0},
    {10, LOOP, &images[5], &bombanim[0], 0},
};

// A flicker of 6 + 6 = 12 ticks, so five rounds fill one 60-tick round of bombanim. The second
// frame links back to the first with no flag set.
const ANIM bomblightanim[2] = {
    {6, 0, &images[80], &bomblightanim[1], 0},
    {6, 0, &images[81], &bomblightanim[0], 0},
};

// Images 60 to 64 run up and back down. The two turning images, 60 and 64, are listed once, so
// neither shows twice in a row when the chain repeats. Image 60 rests longest; a round takes 14 +
// 8 + 8 + 6 + 6 + 6 + 8 + 8 = 64 ticks.
const ANIM remotebombanim[8] = {
    {14, 0, &images[60], &remotebombanim[1], 0},
    {8, 0, &images[61], &remotebombanim[2], 0},
    {8, 0, &images[62], &remotebombanim[3], 0},
    {6, 0, &images[63], &remotebombanim[4], 0},
    {6, 0, &images[64], &remotebombanim[5], 0},
    {6, 0, &images[63], &remotebombanim[6], 0},
    {8, 0, &images[62], &remotebombanim[7], 0},
    {8, LOOP, &images[61], &remotebombanim[0], 0},
};

// Doesn't return to its first frame: after 2 + 2 ticks the third frame links to itself, so image
// 75 stays for as long as the chain is followed. The 10000 ticks only set how rarely that link is
// taken.
const ANIM watchbombanim[3] = {
    {2, 0, &images[73], &watchbombanim[1], 0},
    {2, 0, &images[74], &watchbombanim[2], 0},
    {10000, 0, &images[75], &watchbombanim[2], 0},
};

// A swing from image 50 through 57 and 150 to 156, then back. The image numbers jump from 57 to
// 150, so they can't be computed from the frame index. Ticks fall from 8 at the two ends to 2 in
// the middle, which makes the swing slow down at each turn. Image 57 shows on the way out only,
// giving 15 frames out and 12 back, 62 + 44 = 106 ticks in all.
const ANIM itemanim[27] = {
    {8, 0, &images[50], &itemanim[1], 0},
    {6, 0, &images[51], &itemanim[2], 0},
    {4, 0, &images[52], &itemanim[3], 0},
    {4, 0, &images[53], &itemanim[4], 0},
    {3, 0, &images[54], &itemanim[5], 0},
    {3, 0, &images[55], &itemanim[6], 0},
    {2, 0, &images[56], &itemanim[7], 0},
    {2, 0, &images[57], &itemanim[8], 0},
    {2, 0, &images[150], &itemanim[9], 0},
    {3, 0, &images[151], &itemanim[10], 0},
    {3, 0, &images[152], &itemanim[11], 0},
    {4, 0, &images[153], &itemanim[12], 0},
    {4, 0, &images[154], &itemanim[13], 0},
    {6, 0, &images[155], &itemanim[14], 0},
    {8, 0, &images[156], &itemanim[15], 0},
    {6, 0, &images[155], &itemanim[16], 0},
    {4, 0, &images[154], &itemanim[17], 0},
    {4, 0, &images[153], &itemanim[18], 0},
    {3, 0, &images[152], &itemanim[19], 0},
    {3, 0, &images[151], &itemanim[20], 0},
    {2, 0, &images[150], &itemanim[21], 0},
    {2, 0, &images[56], &itemanim[22], 0},
    {3, 0, &images[55], &itemanim[23], 0},
    {3, 0, &images[54], &itemanim[24], 0},
    {4, 0, &images[53], &itemanim[25], 0},
    {4, 0, &images[52], &itemanim[26], 0},
    {6, 0, &images[51], &itemanim[0], 0},
};

// Plays once in 3 * 7 = 21 ticks. The last frame has no successor, so code that follows the chain
// must test for the end before using the next pointer.
const ANIM crumbleanim[3] = {
    {7, 0, &images[165], &crumbleanim[1], 0},
    {7, 0, &images[166], &crumbleanim[2], 0},
    {7, LAST, &images[167], nullptr, 0},
};

// About a second: each frame 12 ticks, the wisp 10; then the caught player
// is no longer drawn (its image is null) and stays out for the round.
const ANIM caughtanim[6] = {
    {12, 0, &images[170], &caughtanim[1], 0},
    {12, 0, &images[171], &caughtanim[2], 0},
    {12, 0, &images[172], &caughtanim[3], 0},
    {12, 0, &images[173], &caughtanim[4], 0},
    {12, 0, &images[174], &caughtanim[5], 0},
    {10, LAST, &images[175], nullptr, 0},
};

// Plays once in 6 * 9 = 54 ticks. Image 162 comes again after 163, and 164 is kept for the final
// frame, which has a null next pointer and asks for deletion.
const ANIM splashanim[6] = {
    {9, 0, &images[160], &splashanim[1], 0},
    {9, 0, &images[161], &splashanim[2], 0},
    {9, 0, &images[162], &splashanim[3], 0},
    {9, 0, &images[163], &splashanim[4], 0},
    {9, 0, &images[162], &splashanim[5], 0},
    {9, DELETE, &images[164], nullptr, 0},
};

// Its 5-tick frames are as long as the middle frames of a flame segment, so one 10-tick round
// lasts as long as one B and C pair.
const ANIM hflamelightanim[2] = {
    {5, 0, &images[82], &hflamelightanim[1], 0},
    {5, 0, &images[83], &hflamelightanim[0], 0},
};

// Same timing as hflamelightanim, so the two lights stay in step when started on the same tick.
const ANIM vflamelightanim[2] = {
    {5, 0, &images[86], &vflamelightanim[1], 0},
    {5, 0, &images[87], &vflamelightanim[0], 0},
};

namespace {
// Flame segments: A, then B and C six times each, then A once more.
const ANIM flame0[14] = {
    {3, 0, &images[21], &flame0[1], 0},
    {5, 0, &images[34], &flame0[2], 0},
    {5, 0, &images[47], &flame0[3], 0},
    {5, 0, &images[34], &flame0[4], 0},
    {5, 0, &images[47], &flame0[5], 0},
    {5, 0, &images[34], &flame0[6], 0},
    {5, 0, &images[47], &flame0[7], 0},
    {5, 0, &images[34], &flame0[8], 0},
    {5, 0, &images[47], &flame0[9], 0},
    {5, 0, &images[34], &flame0[10], 0},
    {5, 0, &images[47], &flame0[11], 0},
    {5, 0, &images[34], &flame0[12], 0},
    {5, 0, &images[47], &flame0[13], 0},
    {3, DELETE, &images[21], nullptr, 0},
};
// Each segment from here to flame12 keeps the timing of flame0: 3 + 12 * 5 + 3 = 66 ticks.
// Segments started together therefore end together; a changed duration has to be changed in all
// thirteen.
const ANIM flame1[14] = {
    {3, 0, &images[19], &flame1[1], 0},
    {5, 0, &images[23], &flame1[2], 0},
    {5, 0, &images[36], &flame1[3], 0},
    {5, 0, &images[23], &flame1[4], 0},
    {5, 0, &images[36], &flame1[5], 0},
    {5, 0, &images[23], &flame1[6], 0},
    {5, 0, &images[36], &flame1[7], 0},
    {5, 0, &images[23], &flame1[8], 0},
    {5, 0, &images[36], &flame1[9], 0},
    {5, 0, &images[23], &flame1[10], 0},
    {5, 0, &images[36], &flame1[11], 0},
    {5, 0, &images[23], &flame1[12], 0},
    {5, 0, &images[36], &flame1[13], 0},
    {3, DELETE, &images[19], nullptr, 0},
};
// In every segment C is the image 13 after B, here 24 and 37, because each of the three phases has
// one image per segment.
const ANIM flame2[14] = {
    {3, 0, &images[20], &flame2[1], 0},
    {5, 0, &images[24], &flame2[2], 0},
    {5, 0, &images[37], &flame2[3], 0},
    {5, 0, &images[24], &flame2[4], 0},
    {5, 0, &images[37], &flame2[5], 0},
    {5, 0, &images[24], &flame2[6], 0},
    {5, 0, &images[37], &flame2[7], 0},
    {5, 0, &images[24], &flame2[8], 0},
    {5, 0, &images[37], &flame2[9], 0},
    {5, 0, &images[24], &flame2[10], 0},
    {5, 0, &images[37], &flame2[11], 0},
    {5, 0, &images[24], &flame2[12], 0},
    {5, 0, &images[37], &flame2[13], 0},
    {3, DELETE, &images[20], nullptr, 0},
};
// Across the thirteen segments the A images fill 9 to 21, the B images 22 to 34 and the C images
// 35 to 47, with no image shared between two segments.
const ANIM flame3[14] = {
    {3, 0, &images[18], &flame3[1], 0},
    {5, 0, &images[22], &flame3[2], 0},
    {5, 0, &images[35], &flame3[3], 0},
    {5, 0, &images[22], &flame3[4], 0},
    {5, 0, &images[35], &flame3[5], 0},
    {5, 0, &images[22], &flame3[6], 0},
    {5, 0, &images[35], &flame3[7], 0},
    {5, 0, &images[22], &flame3[8], 0},
    {5, 0, &images[35], &flame3[9], 0},
    {5, 0, &images[22], &flame3[10], 0},
    {5, 0, &images[35], &flame3[11], 0},
    {5, 0, &images[22], &flame3[12], 0},
    {5, 0, &images[35], &flame3[13], 0},
    {3, DELETE, &images[18], nullptr, 0},
};
// B follows A by 13 here, as in flame0 and flame5. That distance isn't the same in the other
// segments, so A can't be derived from B.
const ANIM flame4[14] = {
    {3, 0, &images[13], &flame4[1], 0},
    {5, 0, &images[26], &flame4[2], 0},
    {5, 0, &images[39], &flame4[3], 0},
    {5, 0, &images[26], &flame4[4], 0},
    {5, 0, &images[39], &flame4[5], 0},
    {5, 0, &images[26], &flame4[6], 0},
    {5, 0, &images[39], &flame4[7], 0},
    {5, 0, &images[26], &flame4[8], 0},
    {5, 0, &images[39], &flame4[9], 0},
    {5, 0, &images[26], &flame4[10], 0},
    {5, 0, &images[39], &flame4[11], 0},
    {5, 0, &images[26], &flame4[12], 0},
    {5, 0, &images[39], &flame4[13], 0},
    {3, DELETE, &images[13], nullptr, 0},
};
// The last frame repeats image A of the first, so a segment closes with the picture it opened
// with.
const ANIM flame5[14] = {
    {3, 0, &images[14], &flame5[1], 0},
    {5, 0, &images[27], &flame5[2], 0},
    {5, 0, &images[40], &flame5[3], 0},
    {5, 0, &images[27], &flame5[4], 0},
    {5, 0, &images[40], &flame5[5], 0},
    {5, 0, &images[27], &flame5[6], 0},
    {5, 0, &images[40], &flame5[7], 0},
    {5, 0, &images[27], &flame5[8], 0},
    {5, 0, &images[40], &flame5[9], 0},
    {5, 0, &images[27], &flame5[10], 0},
    {5, 0, &images[40], &flame5[11], 0},
    {5, 0, &images[27], &flame5[12], 0},
    {5, 0, &images[40], &flame5[13], 0},
    {3, DELETE, &images[14], nullptr, 0},
};
// Takes the lowest A image, 9, but B image 25: the segments are not numbered in the order of their
// images.
const ANIM flame6[14] = {
    {3, 0, &images[9], &flame6[1], 0},
    {5, 0, &images[25], &flame6[2], 0},
    {5, 0, &images[38], &flame6[3], 0},
    {5, 0, &images[25], &flame6[4], 0},
    {5, 0, &images[38], &flame6[5], 0},
    {5, 0, &images[25], &flame6[6], 0},
    {5, 0, &images[38], &flame6[7], 0},
    {5, 0, &images[25], &flame6[8], 0},
    {5, 0, &images[38], &flame6[9], 0},
    {5, 0, &images[25], &flame6[10], 0},
    {5, 0, &images[38], &flame6[11], 0},
    {5, 0, &images[25], &flame6[12], 0},
    {5, 0, &images[38], &flame6[13], 0},
    {3, DELETE, &images[9], nullptr, 0},
};
// For flame7, flame8 and flame9 the B image lies 18 after A, here 10 and 28.
const ANIM flame7[14] = {
    {3, 0, &images[10], &flame7[1], 0},
    {5, 0, &images[28], &flame7[2], 0},
    {5, 0, &images[41], &flame7[3], 0},
    {5, 0, &images[28], &flame7[4], 0},
    {5, 0, &images[41], &flame7[5], 0},
    {5, 0, &images[28], &flame7[6], 0},
    {5, 0, &images[41], &flame7[7], 0},
    {5, 0, &images[28], &flame7[8], 0},
    {5, 0, &images[41], &flame7[9], 0},
    {5, 0, &images[28], &flame7[10], 0},
    {5, 0, &images[41], &flame7[11], 0},
    {5, 0, &images[28], &flame7[12], 0},
    {5, 0, &images[41], &flame7[13], 0},
    {3, DELETE, &images[10], nullptr, 0},
};
// The middle frames are written out six times because a frame holds no repeat count; a longer
// flame needs more frames and a larger array.
const ANIM flame8[14] = {
    {3, 0, &images[11], &flame8[1], 0},
    {5, 0, &images[29], &flame8[2], 0},
    {5, 0, &images[42], &flame8[3], 0},
    {5, 0, &images[29], &flame8[4], 0},
    {5, 0, &images[42], &flame8[5], 0},
    {5, 0, &images[29], &flame8[6], 0},
    {5, 0, &images[42], &flame8[7], 0},
    {5, 0, &images[29], &flame8[8], 0},
    {5, 0, &images[42], &flame8[9], 0},
    {5, 0, &images[29], &flame8[10], 0},
    {5, 0, &images[42], &flame8[11], 0},
    {5, 0, &images[29], &flame8[12], 0},
    {5, 0, &images[42], &flame8[13], 0},
    {3, DELETE, &images[11], nullptr, 0},
};
// Frames 1 to 12 alternate strictly, odd ones showing B and even ones C, so frame 12 is a C and
// leads into the closing A.
const ANIM flame9[14] = {
    {3, 0, &images[12], &flame9[1], 0},
    {5, 0, &images[30], &flame9[2], 0},
    {5, 0, &images[43], &flame9[3], 0},
    {5, 0, &images[30], &flame9[4], 0},
    {5, 0, &images[43], &flame9[5], 0},
    {5, 0, &images[30], &flame9[6], 0},
    {5, 0, &images[43], &flame9[7], 0},
    {5, 0, &images[30], &flame9[8], 0},
    {5, 0, &images[43], &flame9[9], 0},
    {5, 0, &images[30], &flame9[10], 0},
    {5, 0, &images[43], &flame9[11], 0},
    {5, 0, &images[30], &flame9[12], 0},
    {5, 0, &images[43], &flame9[13], 0},
    {3, DELETE, &images[12], nullptr, 0},
};
// For flame10, flame11 and flame12 the B image lies 16 after A, here 15 and 31.
const ANIM flame10[14] = {
    {3, 0, &images[15], &flame10[1], 0},
    {5, 0, &images[31], &flame10[2], 0},
    {5, 0, &images[44], &flame10[3], 0},
    {5, 0, &images[31], &flame10[4], 0},
    {5, 0, &images[44], &flame10[5], 0},
    {5, 0, &images[31], &flame10[6], 0},
    {5, 0, &images[44], &flame10[7], 0},
    {5, 0, &images[31], &flame10[8], 0},
    {5, 0, &images[44], &flame10[9], 0},
    {5, 0, &images[31], &flame10[10], 0},
    {5, 0, &images[44], &flame10[11], 0},
    {5, 0, &images[31], &flame10[12], 0},
    {5, 0, &images[44], &flame10[13], 0},
    {3, DELETE, &images[15], nullptr, 0},
};
// Frame 13 is the only one with a flag; the null link beside it means nothing follows, unlike in
// the light chains, which run on.
const ANIM flame11[14] = {
    {3, 0, &images[16], &flame11[1], 0},
    {5, 0, &images[32], &flame11[2], 0},
    {5, 0, &images[45], &flame11[3], 0},
    {5, 0, &images[32], &flame11[4], 0},
    {5, 0, &images[45], &flame11[5], 0},
    {5, 0, &images[32], &flame11[6], 0},
    {5, 0, &images[45], &flame11[7], 0},
    {5, 0, &images[32], &flame11[8], 0},
    {5, 0, &images[45], &flame11[9], 0},
    {5, 0, &images[32], &flame11[10], 0},
    {5, 0, &images[45], &flame11[11], 0},
    {5, 0, &images[32], &flame11[12], 0},
    {5, 0, &images[45], &flame11[13], 0},
    {3, DELETE, &images[16], nullptr, 0},
};
// Last of the thirteen. Another segment would also need an entry in flameanims and a larger size
// there.
const ANIM flame12[14] = {
    {3, 0, &images[17], &flame12[1], 0},
    {5, 0, &images[33], &flame12[2], 0},
    {5, 0, &images[46], &flame12[3], 0},
    {5, 0, &images[33], &flame12[4], 0},
    {5, 0, &images[46], &flame12[5], 0},
    {5, 0, &images[33], &flame12[6], 0},
    {5, 0, &images[46], &flame12[7], 0},
    {5, 0, &images[33], &flame12[8], 0},
    {5, 0, &images[46], &flame12[9], 0},
    {5, 0, &images[33], &flame12[10], 0},
    {5, 0, &images[46], &flame12[11], 0},
    {5, 0, &images[33], &flame12[12], 0},
    {5, 0, &images[46], &flame12[13], 0},
    {3, DELETE, &images[17], nullptr, 0},
};
}  // namespace


// The segments have internal linkage, so other files reach them through this table. The index is
// the number in the segment's name, and reordering the entries would change which flame an index
// selects.
const ANIM* const flameanims[13] = {
    flame0, flame1, flame2, flame3, flame4, flame5, flame6, flame7, flame8, flame9, flame10, flame11, flame12,
};

namespace {
// A single frame linked to itself: when its 1000 ticks run out it starts again, so the picture
// doesn't change.
const ANIM standleft[1] = {
    {1000, 0, &images[120], &standleft[0], 0},
};
// Image 100 comes just before the walking images 101 to 111, as 120 does before 121 to 131 on the
// left.
const ANIM standright[1] = {
    {1000, 0, &images[100], &standright[0], 0},
};
// Shares image 116 with walkup, so standing and walking look the same in this direction.
const ANIM standup[1] = {
    {1000, 0, &images[116], &standup[0], 0},
};
// Image 135 comes just before the walking images 136 to 143.
const ANIM standdown[1] = {
    {1000, 0, &images[135], &standdown[0], 0},
};
// Runs through its images downwards, 131 to 121, while walkright counts up. A step cycle lasts 11
// * 3 = 33 ticks.
const ANIM walkleft[11] = {
    {3, 0, &images[131], &walkleft[1], 0},
    {3, 0, &images[130], &walkleft[2], 0},
    {3, 0, &images[129], &walkleft[3], 0},
    {3, 0, &images[128], &walkleft[4], 0},
    {3, 0, &images[127], &walkleft[5], 0},
    {3, 0, &images[126], &walkleft[6], 0},
    {3, 0, &images[125], &walkleft[7], 0},
    {3, 0, &images[124], &walkleft[8], 0},
    {3, 0, &images[123], &walkleft[9], 0},
    {3, 0, &images[122], &walkleft[10], 0},
    {3, 0, &images[121], &walkleft[0], 0},
};
// As long as walkleft, 33 ticks, and the standing image 100 is not part of the cycle.
const ANIM walkright[11] = {
    {3, 0, &images[101], &walkright[1], 0},
    {3, 0, &images[102], &walkright[2], 0},
    {3, 0, &images[103], &walkright[3], 0},
    {3, 0, &images[104], &walkright[4], 0},
    {3, 0, &images[105], &walkright[5], 0},
    {3, 0, &images[106], &walkright[6], 0},
    {3, 0, &images[107], &walkright[7], 0},
    {3, 0, &images[108], &walkright[8], 0},
    {3, 0, &images[109], &walkright[9], 0},
    {3, 0, &images[110], &walkright[10], 0},
    {3, 0, &images[111], &walkright[0], 0},
};
// One frame linked to itself. It is still a chain of its own, so playerwalkanims has an entry for
// each direction and needs no special case.
const ANIM walkup[1] = {
    {1000, 0, &images[116], &walkup[0], 0},
};
// Eight frames rather than eleven, so this cycle is shorter: 8 * 3 = 24 ticks.
const ANIM walkdown[8] = {
    {3, 0, &images[136], &walkdown[1], 0},
    {3, 0, &images[137], &walkdown[2], 0},
    {3, 0, &images[138], &walkdown[3], 0},
    {3, 0, &images[139], &walkdown[4], 0},
    {3, 0, &images[140], &walkdown[5], 0},
    {3, 0, &images[141], &walkdown[6], 0},
    {3, 0, &images[142], &walkdown[7], 0},
    {3, 0, &images[143], &walkdown[0], 0},
};
// Each walker has two images of 10 ticks, a 20-tick cycle that begins with the higher image, here
// 91 before 90.
const ANIM walker0[2] = {
    {10, 0, &images[91], &walker0[1], 0},
    {10, 0, &images[90], &walker0[0], 0},
};
// Walker n uses images 90 + 2n and 91 + 2n, here 92 and 93.
const ANIM walker1[2] = {
    {10, 0, &images[93], &walker1[1], 0},
    {10, 0, &images[92], &walker1[0], 0},
};
// The cycle closes through the link of the second frame, with no flag set.
const ANIM walker2[2] = {
    {10, 0, &images[95], &walker2[1], 0},
    {10, 0, &images[94], &walker2[0], 0},
};
// Uses the last pair, 96 and 97; image 100 already belongs to the player.
const ANIM walker3[2] = {
    {10, 0, &images[97], &walker3[1], 0},
    {10, 0, &images[96], &walker3[0], 0},
};
}  // namespace


// Indexed by direction in the order left, right, up, down.
const ANIM* const playerstandanims[4] = {standleft, standright, standup, standdown};

// Must keep the order of playerstandanims, so that one direction index picks matching standing and
// walking chains.
const ANIM* const playerwalkanims[4] = {walkleft, walkright, walkup, walkdown};

// Indexed by walker number, 0 to 3; an index has to be checked against 4 before it is used here.
const ANIM* const walkeranims[4] = {walker0, walker1, walker2, walker3};
