#pragma once
// The frame step of the tests that advance a world frame by frame: one definition for every test
// file, as the unity build compiles several of them into one translation unit.
inline constexpr float kFrame = 1.0f / 60.0f;
