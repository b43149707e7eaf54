/*
 * Holds the managed render states and texture stage states as constant rows of index, device state
 * and default value. RestoreStates loads the rows into the renderer's entries and sends defaults
 * to the device, and interning drops pairs that restate a default. Changing a default here
 * therefore also changes what is drawn by descriptions that leave the state out.
 */
#include "render/state_tables.h"

namespace {
// Defaults are sent as 32-bit words, so a float state needs the float's bit pattern: 1.0 is
// 0x3F800000, not the integer 1.
constexpr uint32_t kOne = 0x3F800000u;       // 1.0
constexpr uint32_t kZero = 0x00000000u;      // 0.0
constexpr uint32_t kPoint2 = 0x3E4CCCCDu;    // 0.2
constexpr uint32_t kPoint8 = 0x3F4CCCCDu;    // 0.8
constexpr uint32_t kMinusOne = 0xBF800000u;  // -1.0
}  // namespace

// Indices run from 1 to 64 without a gap; 0 has no row because it ends a description.
const StateTableRow kRenderStateTable[64] = {
    {1, 0x8B, 0x1B02},  {2, 0x93, 0x900},         {3, 0x42, 0x1D01},  {4, 0x98, 1},
    {5, 0x97, 0},       {6, 0x8F, 1},             {7, 0x40, 1},       {8, 0x39, 0x203},
    {9, 0x95, 0},       {10, 0x9D, kOne},         {11, 0x41, 0},      {12, 0x3C, 0},
    {13, 0x3B, 0},      {14, 0x3E, 0x302},        {15, 0x3F, 0x303},  {16, 0x4A, 0x8006},
    {17, 0x4B, 0},      {18, 0x3A, 0x204},        {19, 0x3D, 0xF0},   {20, 0x5C, 1},
    {21, 0x8A, 0xFF808080u}, {22, 0x5D, 3},       {23, 0x5E, kPoint2}, {24, 0x5F, kPoint8},
    {25, 0x60, kOne},   {26, 0x61, 0},            {27, 0x90, 0},      {28, 0x91, 0x1E00},
    {29, 0x44, 0x1E00}, {30, 0x45, 0x1E00},       {31, 0x46, 0x207},  {32, 0x47, 0},
    {33, 0x48, 0xFFFFFFFFu}, {34, 0x49, 0xFFFFFFFFu}, {35, 0x94, 0},  {36, 0x66, 0},
    {37, 0x73, 0},      {38, 0x69, 1},            {39, 0x67, 0},      {40, 0x68, 1},
    {41, 0x8E, 0},      {42, 0x6F, 1},            {43, 0x6E, 2},      {44, 0x70, 2},
    {45, 0x71, 0},      {46, 0x89, 0},            {47, 0x76, 0},      {48, 0x77, 0},
    {49, 0x74, kOne},   {50, 0x75, kOne},         {51, 0x78, kOne},   {52, 0x79, kZero},
    {53, 0x7A, kZero},  {54, 0x43, 0x01010101u},  {55, 0x9C, 0x203},  {56, 0x51, 0},
    {57, 0x4E, kZero},  {58, 0x4D, kZero},        {59, 0x8D, 0},      {60, 0x92, 0x901},
    {61, 0x52, 1},      {62, 0xA0, 0},            {63, 0x9A, 0},      {64, 0x9B, 0},
};

// Each row is loaded for every stage, with the default looked up by stage and index. Row 13 maps
// to device state 0, so 0 cannot serve as the mark of an unloaded entry.
const StateTableRow kStageStateTable[26] = {
    {1, 0x0C, 1},      {2, 0x0E, 2},      {3, 0x0F, 1},      {4, 0x10, 1},       {5, 0x12, 2},
    {6, 0x13, 1},      {7, 0x14, 1},      {8, 0x16, kZero},  {9, 0x17, kZero},   {10, 0x19, kZero},
    {11, 0x18, kZero}, {12, 0x1C, 0},     {13, 0x00, 1},     {14, 0x01, 1},      {15, 0x02, 1},
    {16, 0x1D, 0},     {17, 0x03, 2},     {18, 0x04, 2},     {19, 0x05, 2},      {20, 0x06, kMinusOne},
    {21, 0x07, 0},     {22, 0x08, 1},     {23, 0x1A, kZero}, {24, 0x1B, kZero},  {25, 0x15, 0},
    {26, 0x0B, 0},
};
