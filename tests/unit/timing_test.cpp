#include "frame/timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/camera.h"

namespace {

constexpr int64_t kMsCounterFrequency = 1000;  // a counter in milliseconds keeps the rates exact

// Runs one frame per tick reading and returns each frame's time factor.
std::vector<int32_t> factorsFor(FrameTiming& timing, const std::vector<uint32_t>& ticks) {
  std::vector<int32_t> factors;
  for (const uint32_t tick : ticks) {
    updateTiming(timing, {tick, 0, kMsCounterFrequency});
    factors.push_back(timeFactor(timing.frameTime));
  }
  return factors;
}

// Ticks from `start`, `count` frames `stepMs` apart.
std::vector<uint32_t> steadyTicks(uint32_t start, int count, uint32_t stepMs) {
  std::vector<uint32_t> ticks;
  for (int i = 0; i < count; ++i) ticks.push_back(start + static_cast<uint32_t>(i) * stepMs);
  return ticks;
}

}  // namespace

TEST(TimeFactor, TenMillisecondUnitsRoundedWithTiesToEven) {
  struct Case {
    int32_t frameTime, factor;
  } cases[] = {{10, 1}, {16, 2}, {25, 2}, {35, 4}, {15, 2}, {45, 4},
               {5, 0},  {6, 1},  {4, 0},  {0, 0},  {14, 1}, {100, 10}};
  for (const Case& c : cases) EXPECT_EQ(timeFactor(c.frameTime), c.factor) << c.frameTime;
}

// However long the machine has been up, the first frame moves nothing, and the second counts
// from the first.
TEST(UpdateTiming, IntervalsCountFromTheFirstReading) {
  for (const uint32_t start : {0u, 16u, 123456u, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
    SCOPED_TRACE(start);
    FrameTiming timing{};
    const auto factors = factorsFor(timing, {start, start + 16});
    EXPECT_EQ(factors[0], 0);
    EXPECT_EQ(factors[1], 2);
    EXPECT_EQ(timing.frameTime, 16);
    EXPECT_EQ(timing.lastTick, static_cast<int32_t>(start + 16));
  }
}

// A held key at start-up does not throw the eye out of the scene.
TEST(UpdateTiming, AKeyHeldAtStartUpDoesNotMoveTheFirstFrame) {
  FrameTiming timing{};
  updateTiming(timing, {86'400'000, 0, kMsCounterFrequency});  // a day of uptime
  int32_t keys[kKeySlots] = {};
  keys[kKeyW] = 1;
  const CameraState start{{-128, 40, 0}, {}, {}, 40};
  const CameraState moved = stepCamera(start, keys, timeFactor(timing.frameTime));
  EXPECT_EQ(moved.position.x, start.position.x);
  EXPECT_EQ(moved.velocity.z, 0.0f);
}

// One frame counts at most kMaxFrameTimeMs; frames up to that keep their exact interval.
TEST(UpdateTiming, AStallIsOneBoundedStep) {
  struct Case {
    uint32_t gapMs;
    int32_t frameTime, factor;
  } cases[] = {{16, 16, 2},           {240, 240, 24},       {245, 245, 24},
               {249, 249, 25},        {250, 250, 25},       {251, 250, 25},
               {1000, 250, 25},       {3'600'000, 250, 25}, {0x7FFFFFFFu, 250, 25},
               {0xFFFFFFFFu, 250, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gapMs);
    FrameTiming timing{};
    const uint32_t stalled = 5016 + c.gapMs;
    factorsFor(timing, {5000, 5016, stalled});
    EXPECT_EQ(timing.frameTime, c.frameTime);
    EXPECT_EQ(timeFactor(timing.frameTime), c.factor);
    // The frame after the stall is an ordinary one again.
    EXPECT_EQ(factorsFor(timing, {stalled + 16})[0], 2);
    EXPECT_EQ(timing.lastTick, static_cast<int32_t>(stalled + 16));
  }
}

TEST(UpdateTiming, SteadyIntervalsOfSixMillisecondsOrMoreCountEveryFrame) {
  for (const uint32_t step : {6u, 10u, 16u, 25u, 35u}) {
    FrameTiming timing{};
    const auto factors = factorsFor(timing, steadyTicks(50000, 20, step));
    for (size_t i = 1; i < factors.size(); ++i)
      ASSERT_EQ(factors[i], timeFactor(static_cast<int32_t>(step))) << step << " ms, frame " << i;
    EXPECT_EQ(timing.frameTime, static_cast<int32_t>(step));
  }
}

TEST(UpdateTiming, ShortIntervalsAddUpUntilTheyMakeOneUnit) {
  FrameTiming timing{};
  // At 1 ms a frame, 5 ms round to 0 (a tie, to even) and 6 ms to 1: every sixth frame moves.
  const auto factors = factorsFor(timing, steadyTicks(50000, 1 + 60, 1));
  int moving = 0;
  for (size_t i = 1; i < factors.size(); ++i) {
    ASSERT_EQ(factors[i], i % 6 == 0 ? 1 : 0) << "frame " << i;
    moving += factors[i];
  }
  EXPECT_EQ(moving, 10);
  EXPECT_EQ(timing.frameTime, 6);
  EXPECT_EQ(timing.lastTick, 50060);
}

TEST(UpdateTiming, CarriedIntervalIsTheWholeSpanSinceTheLastFrameThatCounted) {
  FrameTiming timing{};
  // Intervals 3, 2, 4 ms: 3 and 5 round to 0, then 9 ms since frame 0 gives 1.
  updateTiming(timing, {1000, 0, kMsCounterFrequency});
  const int32_t expected[][2] = {{1003, 3}, {1005, 5}, {1009, 9}, {1012, 3}};
  for (const auto& [tick, frameTime] : expected) {
    updateTiming(timing, {static_cast<uint32_t>(tick), 0, kMsCounterFrequency});
    EXPECT_EQ(timing.frameTime, frameTime) << "at tick " << tick;
  }
  EXPECT_EQ(timing.lastTick, 1009);
}

TEST(UpdateTiming, IntervalAcrossTheTickCountWrap) {
  FrameTiming timing{};
  factorsFor(timing, {0xFFFFFFF0u});
  const auto factors = factorsFor(timing, {0x00000006u});
  EXPECT_EQ(timing.frameTime, 22);
  EXPECT_EQ(factors[0], 2);
}

TEST(UpdateTiming, RateIsMeasuredEverySixtiethFrameAndHeldInBetween) {
  FrameTiming timing{};
  // A millisecond counter: 16 ms a frame for two windows, then 10 ms a frame.
  int64_t counter = 7000;
  std::vector<double> rates;
  for (int frame = 1; frame <= 180; ++frame) {
    updateTiming(timing, {static_cast<uint32_t>(counter), counter, kMsCounterFrequency});
    rates.push_back(timing.fps);
    counter += frame < 120 ? 16 : 10;
  }
  // The first window starts at the first frame, so it spans 59 intervals; later ones 60.
  const double first = 60.0 * 1000 / (59 * 16);
  const double second = 60.0 * 1000 / (60 * 16);
  const double third = 60.0 * 1000 / (60 * 10);
  for (int frame = 1; frame <= 180; ++frame) {
    const double want = frame < 60 ? 0.0 : frame < 120 ? first : frame < 180 ? second : third;
    ASSERT_DOUBLE_EQ(rates[frame - 1], want) << "frame " << frame;
  }
  EXPECT_EQ(timing.counter.frames, 60);
  EXPECT_EQ(timing.counter.count, 0);
}

TEST(UpdateTiming, CounterFrequencyIsTakenOnceAtTheFirstFrame) {
  FrameTiming timing{};
  for (int frame = 0; frame < 60; ++frame)
    updateTiming(timing, {0, frame * int64_t{1000}, frame == 0 ? int64_t{59000} : 1});
  EXPECT_DOUBLE_EQ(timing.fps, 60.0);
}
