/*
 * Turns a table of text lines into the state records that drive the screen flow. A line holds one
 * state: its number, the screens it belongs to, and an action for each result it reacts to. On
 * first use ParseGraph passes the lines to ParseFlowStateLine, which reads from left to right
 * through a LineReader and leaves the actions to ParseAction. FindFlowState then finds a record by
 * number, and FlowState::Find picks its transition by result. Records and index are built once and
 * not changed afterwards, so pointers into them stay valid while the program runs.
 */
#include "ui/screen_flow_graph.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/debug/log.h"

namespace {

// State (at the screens current in it): result: transition; ...
// X/S: screen X, state S, with a time-out when "(T ms)" follows.
// "push continue X1/S1 and back X2/S2, then X/S" stores a return entry first.
// "return continue", "return back", "return saved" leave a sub-flow;
// "always" moves whatever the result.
const char* const kGraph[] = {
    "0 (at 0): 4: 4/1",
    "1 (at 4): 4: 173/6; 6: 58/58; 7: push continue 42/28 and back 42/28, then 58/509",
    "2 (at 7): 4: 169/3; 5: 170/4 (30000 ms)",
    "3 (at 169): 4: 170/4 (30000 ms)",
    "4 (at 170): 3: 171/14; 4: 172/7; 5: 177/9; 6: 58/58; 7: 181/5",
    "5 (at 181): 0: 170/4",
    "6 (at 173): 0: 6/15; 4: push continue 19/26 and back 19/26, then 185/108",
    "7 (at 172): 0: 179/11; 4: 177/9; 5: 178/8",
    "8 (at 178): 0: 179/11; 4: push continue 179/11 and back 84/143, then 93/542; 5: push continue 179/11 and back 84/143, then 93/542; 6: 84/143; 7: push continue 179/11 and back 84/143, then 92/536",
    "9 (at 177): 4: 178/10; 5: 179/11",
    "10 (at 178): 0: 179/11; 4: 179/11; 5: push continue 179/11 and back 84/143, then 92/536; 6: 84/143",
    "11 (at 179): 4: push continue 9/17 and back 9/17, then 185/108; 5: 8/16; 6: 180/12; 7: 15/13",
    "12 (at 180): 4: push continue 9/17 and back 9/17, then 185/108; 5: 8/16; 6: 15/13",
    "13 (at 15): 4: push continue 9/17 and back 9/17, then 185/108",
    "14 (at 171): 4: 170/4 (30000 ms); 5: 169/3",
    "15 (at 6): 4: 7/2",
    "16 (at 8): 4: push continue 9/17 and back 9/17, then 185/108",
    "17 (at 9): 4: 13/20; 5: 11/22; 6: 12/23; 7: 19/26; 8: 14/24; 9: 84/143; 10: 16/19; 11: 17/18",
    "18 (at 17): 4: 9/17",
    "19 (at 16): 0: 9/17; 4: 19/26",
    "20 (at 13): 0: 9/17; 4: 10/21; 5: 18/25",
    "21 (at 10): 4: 13/20",
    "22 (at 11): 4: 9/17",
    "23 (at 12): 4: 9/17",
    "24 (at 14): 4: 9/17",
    "25 (at 18): 4: 19/26; 5: 16/19",
    "26 (at 19): 4: 42/28; 5: push continue 19/26 and back 19/26, then 20/96; 6: 32/35; 7: 57/42; 8: 9/17; 9: push continue 19/26 and back 19/26, then 38/94; 10: 169/27",
    "27 (at 169): 4: 42/28",
    "28 (at 42): 0: 19/26; 4: 47/33; 5: 49/43; 6: 44/32; 7: 43/44; 8: 52/45; 9: 50/52; 10: 184/29; 11: 182/31",
    "29 (at 184): 0: 182/31; 4: 45/30",
    "30 (at 45): 0: 49/43; 4: 44/32",
    "31 (at 182): 4: 42/28",
    "32 (at 44): 0: 42/28; 4: 47/33",
    "33 (at 47): 4: 58/58; 5: 73/34",
    "34 (at 73): 4: 58/58",
    "35 (at 32): 0: 19/26; 4: 36/36; 5: 33/38; 6: 40/39; 7: push continue 32/35 and back 32/35, then 38/94; 8: 34/41",
    "36 (at 36): 0: 32/35; 4: 37/37",
    "37 (at 37): 4: 36/36",
    "38 (at 33): 4: 32/35",
    "39 (at 40): 0: 32/35; 4: 41/40",
    "40 (at 41): 4: 40/39",
    "41 (at 34): 0: 32/35",
    "42 (at 57): 0: 19/26; 4: push continue 57/42 and back 99/110, then 92/536; 5: 99/110; 6: 104/160",
    "43 (at 49): 4: 42/28",
    "44 (at 43): 0: 42/28",
    "45 (at 52): 0: 42/28; 4: 55/48; 5: 54/49; 6: 56/50; 7: 53/51; 8: 58/58; 9: 184/46; 10: 182/47",
    "46 (at 184): 0: 182/47; 4: 58/58",
    "47 (at 182): 4: 52/45",
    "48 (at 55): 4: 52/45",
    "49 (at 54): 4: 52/45",
    "50 (at 56): 4: 52/45",
    "51 (at 53): 0: 52/45; 4: 47/33",
    "52 (at 50): 0: 42/28; 4: 51/56; 5: 184/53; 6: 44/57; 7: 182/55",
    "53 (at 184): 0: 182/55; 4: 46/54",
    "54 (at 46): 0: 44/57; 4: 51/56",
    "55 (at 182): 4: 50/52",
    "56 (at 51): 0: 50/52; 4: 44/57",
    "57 (at 44): 0: 50/52; 4: 42/28",
    "58 (at 58): 4: 61/60; 5: 59/59; 6: 42/28",
    "59 (at 59): 4: 61/60",
    "60 (at 61): 4: 62/68; 5: 78/82; 6: 80/84; 7: 77/91; 8: 85/64; 9: 87/66; 10: 86/65; 11: 79/83; 12: 73/62; 13: 64/61; 14: 58/58; 15: 60/67; 16: 84/93",
    "61 (at 64): 0: 61/60; 4: 84/93",
    "62 (at 73): 4: 61/60",
    "63 (at 137): 0: 62/68; 4: 84/92",
    "64 (at 85): 0: 86/65; 4: 61/60",
    "65 (at 86): 0: 85/64; 4: 61/60",
    "66 (at 87): 4: 61/60",
    "67 (at 60): 4: 84/92; 5: 80/84",
    "68 (at 62): 4: 63/69; 5: 137/63; 6: 66/71; 7: 68/74; 8: 74/79; 9: push continue 62/68 and back 62/68, then 20/96; 10: 65/70",
    "69 (at 63): 4: 61/60",
    "70 (at 65): 4: 62/68",
    "71 (at 66): 0: 62/68; 4: 67/72",
    "72 (at 67): 0: 62/68; 4: 69/73",
    "73 (at 69): 0: 67/72; 4: 70/75",
    "74 (at 68): 0: 62/68; 4: 69/76; 5: 70/75",
    "75 (at 70): 4: 72/78; 5: 71/77",
    "76 (at 69): 0: 68/74; 4: 70/75",
    "77 (at 71): 0: 62/68; 4: 62/68",
    "78 (at 72): 4: 62/68",
    "79 (at 74): 4: 76/81; 5: 75/80",
    "80 (at 75): 4: 62/68",
    "81 (at 76): 4: 62/68",
    "82 (at 78): 4: 61/60; 5: 79/83",
    "83 (at 79): 4: 61/60; 5: 78/82",
    "84 (at 80, 81, 82): 4: 83/90 (1500 ms); 5: 84/85; 6: 88/87; 7: 80/84; 8: 81/84; 9: 82/84",
    "85 (at 84): 4: 35/86",
    "86 (at 35): 0: 19/26",
    "87 (at 88): 4: 58/58; 5: 137/88; 6: 89/89",
    "88 (at 137): 0: 88/87; 4: 83/90 (1500 ms)",
    "89 (at 89): 4: 58/58",
    "90 (at 83): 3: 84/92",
    "91 (at 77): 4: 61/60; 5: 78/82; 6: 62/68; 7: 85/64; 8: 87/66; 9: 86/65; 10: 79/83",
    "92 (at 84): 4: 19/26; 5: 42/28",
    "93 (at 84): 4: 52/45",
    "94 (at 38): 0: return continue; 4: 39/95",
    "95 (at 39): 4: 38/94",
    "96 (at 20): 0: return continue; 4: 21/97; 5: 22/98; 6: 25/101",
    "97 (at 21): 0: 20/96",
    "98 (at 22): 0: 20/96; 4: 23/99; 5: 24/99",
    "99 (at 23, 24): 0: 22/98; 4: 22/98",
    "101 (at 25): 0: 20/96; 4: 26/102; 5: 27/103; 6: 28/104; 7: 29/105",
    "102 (at 26): 0: 25/101",
    "103 (at 27): 0: 25/101",
    "104 (at 28): 0: 25/101",
    "105 (at 29): 0: 25/101; 4: 30/106; 5: 31/107",
    "106 (at 30): 0: 25/101; 4: 29/105; 5: 31/107",
    "107 (at 31): 0: 25/101; 4: 29/105; 5: 30/106",
    "108 (at 185): 4: return continue; 5: 186/109",
    "109 (at 186): 4: return continue",
    "110 (at 99): 0: 57/42; 4: 108/137 (30000 ms); 5: 102/120; 6: 103/129; 7: 100/116; 8: 91/119; 9: 195/111",
    "111 (at 195): 0: 99/110; 4: 128/112",
    "112 (at 128): 0: 195/111; 4: 196/113",
    "113 (at 196): 0: 195/111; 4: 197/114; 5: 198/115; 6: 128/112",
    "114 (at 197): 0: 196/113",
    "115 (at 198): 0: 196/113; 4: 128/112",
    "116 (at 100): 0: 99/110; 4: 148/154; 5: 98/117",
    "117 (at 98): 0: 100/116; 4: 97/118",
    "118 (at 97): 4: 19/26",
    "119 (at 91): 0: 99/110",
    "120 (at 102): 0: 99/110; 4: 110/122; 5: 117/121",
    "121 (at 117): 0: 102/120; 4: 102/120",
    "122 (at 110): 0: 102/120; 3: 114/142; 4: 109/123",
    "123 (at 109): 0: 102/120; 4: 107/128; 6: 110/122; 7: 184/124; 8: 183/126",
    "124 (at 184): 0: 182/125; 4: 107/128",
    "125 (at 182): 4: 110/122",
    "126 (at 183): 4: 110/122",
    "127 (at 111): 4: 110/122",
    "128 (at 107): 0: 111/127; 3: 111/127; 4: push continue 110/122 and back 0/150, then 127/500",
    "129 (at 103): 0: 99/110; 4: 112/136; 5: 115/134; 6: 101/133; 7: 184/130; 8: 183/132",
    "130 (at 184): 0: 182/131; 4: 112/136",
    "131 (at 182): 4: 103/129",
    "132 (at 183): 4: 103/129",
    "133 (at 101): 0: 103/129; 4: 103/129",
    "134 (at 115): 0: 103/129; 4: 103/129; 5: 116/135",
    "135 (at 116): 0: 103/129",
    "136 (at 112): 0: 103/129; 2: 103/129; 4: 0/153",
    "137 (at 108): 0: 114/142; 3: 114/142; 4: 107/141; 5: 99/110; 7: 184/138; 8: 183/140",
    "138 (at 184): 0: 182/139; 4: 107/141",
    "139 (at 182): 4: 99/110",
    "140 (at 183): 4: 99/110",
    "141 (at 107): 0: 114/142; 3: 114/142; 4: 0/151",
    "142 (at 114): 0: 99/110; 4: 103/129",
    "143 (at 84): every step clears the return stack; 0 or 4: 167/144",
    "144 (at 167): 4: 107/146",
    "145 (at 111): 4: 99/110",
    "146 (at 107): 0: 111/145; 3: 111/145; 4: 0/151; 7: 184/147; 8: 183/149",
    "147 (at 184): 0: 182/148; 4: 0/151",
    "148 (at 182): 4: 99/110",
    "149 (at 183): 4: 99/110",
    "150 (at 0): always: push continue 99/110 and back 0/151, then 58/509",
    "151 (at 0): always: push continue 99/110 and back 0/150, then 127/500",
    "152 (at 0): always: push continue 99/110 and back 0/153, then 58/509",
    "153 (at 0): always: push continue 99/110 and back 0/152, then 127/500",
    "154 (at 148): 0: 99/110; 4: 149/155",
    "155 (at 149): 4: 148/154; 5: 150/156",
    "156 (at 150): 0: 149/155; 4: 148/154; 5: 151/157",
    "157 (at 151): 0: 150/156; 4: 148/154",
    "160 (at 104): 0: 57/42; 4: 108/164 (30000 ms); 5: 103/168; 6: 104/160; 7: 184/161; 8: 183/163",
    "161 (at 184): 0: 182/162; 4: 108/164 (30000 ms)",
    "162 (at 182): 4: 104/160",
    "163 (at 183): 4: 104/160",
    "164 (at 108): 0: 104/160; 3: 114/165; 4: 107/167; 5: 104/160",
    "165 (at 114): 0: 104/160; 4: 103/168",
    "166 (at 111): 4: 104/160",
    "167 (at 107): 0: 111/166; 3: 111/166; 4: push continue 104/160 and back 0/176, then 127/500",
    "168 (at 103): 0: 104/160; 4: 112/175; 5: 115/173; 6: 101/172; 7: 184/169; 8: 183/171",
    "169 (at 184): 0: 182/170; 4: 112/175",
    "170 (at 182): 4: 103/168",
    "171 (at 183): 4: 103/168",
    "172 (at 101): 0: 103/168; 4: 103/168",
    "173 (at 115): 0: 103/168; 4: 103/168; 5: 116/174",
    "174 (at 116): 0: 103/168",
    "175 (at 112): 0: 103/168; 2: 103/168; 4: 0/177",
    "176 (at 0): always: push continue 104/160 and back 0/177, then 58/509",
    "177 (at 0): always: push continue 104/160 and back 0/176, then 127/500",
    "500 (at 127): 0: 126/507; 4: 118/501",
    "501 (at 118, 119, 120, 121, 122): 0: 133/506; 4: 126/507; 5: 119/501; 6: 125/508; 7: 118/501; 8: 120/501; 9: 121/501; 10: 122/501; 11: 123/502; 12: 128/504",
    "502 (at 123): 0: 122/501; 4: 124/503",
    "503 (at 124): 0: 123/502; 4: 122/501",
    "504 (at 128): 0: 197/505; 4: 197/505",
    "505 (at 197): 0: 122/501",
    "506 (at 133): 0: 118/501; 4: return continue",
    "507 (at 126): 0: 118/501; 4: return back",
    "508 (at 125): 0: 118/501",
    "509 (at 58): 4: 106/511; 5: 59/510; 6: return back",
    "510 (at 59): 4: 106/511",
    "511 (at 106): 0: 133/530; 4: 135/516; 5: 78/531; 6: 129/533; 7: 77/515; 8: 85/512; 9: 87/514; 10: 86/513; 11: 79/532; 15: 60/535; 16: 130/534",
    "512 (at 85): 0: 86/513; 4: 106/511",
    "513 (at 86): 0: 85/512; 4: 106/511",
    "514 (at 87): 4: 106/511",
    "515 (at 77): 4: 106/511; 5: 78/531; 6: 135/516; 7: 85/512; 8: 87/514; 9: 86/513; 10: 79/532",
    "516 (at 135): 0: 106/511; 4: 106/511; 5: 134/527; 6: 66/519; 7: 68/522; 8: push continue 135/516 and back 135/516, then 20/96; 9: 136/517; 10: 65/518",
    "517 (at 136): 0: 135/516",
    "518 (at 65): 4: 135/516",
    "519 (at 66): 0: 135/516; 4: 67/520",
    "520 (at 67): 0: 135/516; 4: 69/521",
    "521 (at 69): 0: 67/520; 4: 70/523",
    "522 (at 68): 0: 135/516; 4: 69/524; 5: 70/523",
    "523 (at 70): 4: 72/526; 5: 71/525",
    "524 (at 69): 0: 68/522; 4: 70/523",
    "525 (at 71): 0: 135/516; 4: 135/516",
    "526 (at 72): 4: 135/516",
    "527 (at 134): 0: 135/516; 4: 84/528; 5: 106/511",
    "528 (at 84): 4: return continue",
    "529 (at 84): 4: return back",
    "530 (at 133): 0: 106/511; 4: return continue",
    "531 (at 78): 4: 106/511; 5: 79/532",
    "532 (at 79): 4: 106/511; 5: 78/531",
    "533 (at 129): 0: 130/534; 4: 130/534",
    "534 (at 130, 131, 132): 4: 84/529; 5: 60/535; 7: 130/534; 8: 131/534; 9: 132/534",
    "535 (at 60): 4: 84/529; 5: 129/533",
    "536 (at 92): 0: return continue; 4: 90/537; 5: 95/538; 6: 93/542",
    "537 (at 90): 0: 92/536",
    "538 (at 95): 0: return continue; 2: 92/536; 3: 96/539; 4: 177/540",
    "539 (at 96): 0: return continue; 4: 92/536",
    "540 (at 177): 4: 178/541; 5: return back",
    "541 (at 178): 0: return back; 4: 84/143",
    "542 (at 93): 0: 92/536; 4: 95/538; 5: 94/543",
    "543 (at 94): 0: 92/536; 4: 93/542",
    "544 (at 146): 0: return continue; 4: 147/545",
    "545 (at 147): 0: 146/544",
    "546 (at 156): 0: return continue; 5: 157/547; 6: 155/548",
    "547 (at 157): 0: 156/546; 4: 156/546",
    "548 (at 155): 0: 156/546; 4: 156/546",
    "549 (at 153): 0: 154/550; 4: return continue",
    "550 (at 154): 4: return back",
    "551 (at the screen current when the overlay was requested): 4: 138/552; 5: 174/576; 6: 2/577; 7: 194/578 (3000 ms); 8: 140/553; 9: 148/572; 19: 5/579",
    "552 (at 138): 0: return saved; 4: return saved; 5: 138/552; 6: 140/553; 7: 148/572",
    "553 (at 140): 0: 141/555; 4: 142/554; 5: 138/552; 7: 148/572",
    "554 (at 142): 0: 141/555; 4: 140/553; 5: 141/555; 6: 145/557; 7: push continue 142/554 and back 142/554, then 146/544; 8: push continue 142/554 and back 142/554, then 160/564; 9: push continue 163/560 and back 142/554, then 153/549; 10: 141/556; 11: 143/558; 12: 144/559",
    "555 (at 141): 4: return saved",
    "556 (at 141): 4: (drop the saved entry) 84/143",
    "557 (at 145): 0: 142/554; 4: 141/556",
    "558 (at 143): 0: 142/554; 4: 140/553",
    "559 (at 144): 0: 142/554; 4: 140/553",
    "560 (at 163): 0: 142/554; 4: 164/561; 5: 165/562",
    "561 (at 164): 0: 163/560; 4: 163/560; 5: 165/562",
    "562 (at 165): 0: 163/560; 4: 166/563",
    "563 (at 166): 0: 165/562; 4: 163/560",
    "564 (at 160): 0: return continue; 4: 161/565",
    "565 (at 161): 0: 160/564; 4: 157/566",
    "566 (at 157): 0: 160/564; 4: 162/567",
    "567 (at 162): 0: 160/564; 4: 158/568; 5: 155/569; 6: 157/566",
    "568 (at 158): 0: 159/570; 4: return continue",
    "569 (at 155): 0: 162/567; 4: 162/567",
    "570 (at 159): 4: return continue",
    "572 (at 148): 0: 141/555; 4: 149/573; 5: 138/552; 6: 140/553",
    "573 (at 149): 0: 141/555; 4: 148/572; 5: 150/574; 6: push continue 149/573 and back 149/573, then 156/546",
    "574 (at 150): 0: 149/573; 4: 148/572; 5: 151/575",
    "575 (at 151): 0: 150/574; 4: 148/572",
    "576 (at 174): 4: return saved",
    "577 (at 2): 0: return saved; 4: return saved",
    "578 (at 194): 4: return saved",
    "579 (at 5): 4: return saved",
    "580 (at 139): 4: 84/581",
    "581 (at 84): 0: 104/160; 4: 104/160",
    "582 (at 139): 4: 84/583",
    "583 (at 84): 0: 99/110; 4: 99/110",
    "584 (at 0): always: 84/585",
    "585 (at 84): 0: 19/26; 4: 19/26",
};

// A small reader over one line.
class LineReader {
 public:
  // Keeps only the pointer: the text must be null-terminated and outlive the reader.
  explicit LineReader(const char* text) : at_(text) {}
  void SkipSpaces() {
    while (*at_ == ' ') ++at_;
  }
  // Consumes `word` if it comes next. On a mismatch only leading spaces are gone, so a caller can
  // try one alternative after another at the same place. This is a prefix match with no check for
  // a word's end, which lets punctuation follow directly, as in "always:".
  bool Literal(const char* word) {
    SkipSpaces();
    const size_t n = std::strlen(word);
    // strncmp stops at the terminator, so a text shorter than the word is a plain mismatch and is
    // not read past its end.
    if (std::strncmp(at_, word, n) != 0) return false;
    at_ += n;
    return true;
  }
  // Reads a decimal number from 0 to 65535. On failure *value is untouched and the digits are not
  // consumed.
  bool Number(uint32_t* value) {
    SkipSpaces();
    // strtoul would itself accept a sign or leading white space; asking for a digit first rules
    // both out.
    if (*at_ < '0' || *at_ > '9') return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(at_, &end, 10);
    // Also catches overflow, where strtoul returns ULONG_MAX.
    if (parsed > 0xFFFFu) return false;
    *value = static_cast<uint32_t>(parsed);
    at_ = end;
    return true;
  }
  // Reads "screen/state": "19/26" gives screen 19 and state 26. A failure part-way can leave the
  // screen already written and the reader advanced, so the callers give up on the whole line.
  bool Pair(FlowPair* pair) { return Number(&pair->screen) && Literal("/") && Number(&pair->state); }
  // Trailing spaces are allowed; anything else counts as leftover text.
  bool AtEnd() {
    SkipSpaces();
    return *at_ == '\0';
  }
  const char* Rest() const { return at_; }

 private:
  const char* at_;
};

// Returns false so that a parser can set the message and leave in one statement. The whole line is
// quoted, not the place where reading stopped. `error` must not be null.
bool Fail(std::string* error, const char* what, const char* line) {
  *error = std::string(what) + " in \"" + line + "\"";
  return false;
}

// One action after "result:".
bool ParseAction(LineReader& in, FlowTransition* transition) {
  // The three returns take no target, since the destination comes from a stack entry at run time.
  // The caller sets the transition's result; this function fills in only the action.
  if (in.Literal("return continue")) {
    transition->step = FlowStep::kReturnContinue;
    return true;
  }
  if (in.Literal("return back")) {
    transition->step = FlowStep::kReturnBack;
    return true;
  }
  if (in.Literal("return saved")) {
    transition->step = FlowStep::kReturnSaved;
    return true;
  }
  // A plain move is assumed until one of the two prefixes below says otherwise. Both prefixes are
  // followed by an ordinary target, so they share the code that reads it.
  transition->step = FlowStep::kGo;
  if (in.Literal("(drop the saved entry)")) transition->step = FlowStep::kDropSavedThenGo;
  if (in.Literal("push continue")) {
    transition->step = FlowStep::kPushThenGo;
    // For "push continue 19/26 and back 19/26, then 185/108" both halves of the entry become
    // 19/26, and 185/108 is left for the target. The comma before "then" is consumed here, so it
    // does not disturb the caller, which splits transitions at semicolons.
    if (!in.Pair(&transition->push_continue) || !in.Literal("and back") || !in.Pair(&transition->push_back) ||
        !in.Literal(", then"))
      return false;
  }
  if (!in.Pair(&transition->target)) return false;
  // The time-out is optional: "83/90 (1500 ms)" sets timeout_ms to 1500, and without the bracket
  // the field keeps its default. Number limits it to 65535 ms. Once the bracket is open, the rest
  // must follow or the action is rejected.
  if (in.Literal("(")) {
    if (!in.Number(&transition->timeout_ms) || !in.Literal("ms)")) return false;
  }
  return true;
}

// Parses the built-in table, keeping the order of its lines.
std::vector<FlowState> ParseGraph() {
  std::vector<FlowState> states;
  for (const char* line : FlowGraphLines()) {
    FlowState state;
    std::string error;
    if (!ParseFlowStateLine(line, &state, &error)) {
      // One bad line costs only its own state: the others still load, and RunScreenFlow logs an
      // error if the flow ever reaches the state that was left out.
      LOG_ERROR(logcat::kUI, "screen flow: %s", error.c_str());
      continue;
    }
    states.push_back(std::move(state));
  }
  return states;
}

}  // namespace

// Returns the first match in line order, or null when the state does not react to the result. A
// kAnyResult transition matches whatever is asked for, so one placed after it would not be
// reached. The pointer refers into this record and lasts only as long as its transitions are
// unchanged.
const FlowTransition* FlowState::Find(int32_t result) const {
  for (const FlowTransition& transition : transitions)
    if (transition.result == result || transition.result == FlowTransition::kAnyResult) return &transition;
  return nullptr;
}

// The vector is filled on the first call; its elements point at string literals, so they need no
// freeing.
const std::vector<const char*>& FlowGraphLines() {
  static const std::vector<const char*> lines(std::begin(kGraph), std::end(kGraph));
  return lines;
}

// Parses one line into a state. "99 (at 23, 24): 0: 22/98; 4: 22/98" gives state 99, screens 23
// and 24, and two transitions to screen 22, state 98, for the results 0 and 4. *out is written
// only on success and *error only on failure.
bool ParseFlowStateLine(const char* line, FlowState* out, std::string* error) {
  // Built locally and moved out at the end, so a line that fails half-way leaves no partial state
  // with the caller.
  FlowState state;
  LineReader in(line);
  // The limit matters beyond this function: FindFlowState uses the number as an index into a table
  // of kFlowStateLimit entries without checking it again.
  if (!in.Number(&state.state) || state.state >= kFlowStateLimit) return Fail(error, "no state number", line);
  if (!in.Literal("(at")) return Fail(error, "no screen list", line);
  // The overlay state has no screens of its own, so its list stays empty and the flag stands in
  // for it. This wording has to be tried before the loop, which accepts only numbers.
  if (in.Literal("the screen current when the overlay was requested")) {
    state.at_any_screen = true;
  } else {
    // Reads at least one screen; "(at 80, 81, 82)" gives three. RunScreenFlow does not consult
    // this list: it looks up by state and result alone.
    do {
      uint32_t screen = 0;
      if (!in.Number(&screen)) return Fail(error, "bad screen list", line);
      state.screens.push_back(screen);
    } while (in.Literal(","));
  }
  if (!in.Literal("):")) return Fail(error, "screen list not closed", line);
  // The phrase includes its own semicolon. If that were left unread, the loop below would find it
  // where a result should be and reject the line.
  if (in.Literal("every step clears the return stack;")) state.clears_return_stack = true;
  // Runs once per transition and needs at least one. After a semicolon another transition must
  // follow, so a line ending in ";" is rejected.
  do {
    // Fresh for each round, so a time-out or push entry does not carry over from the transition
    // before.
    FlowTransition transition;
    if (in.Literal("always")) {
      // The flag makes RunScreenFlow set the result to kUIResultDone before the lookup, and
      // kAnyResult makes the lookup succeed whatever the result is. The two are set together.
      state.always = true;
      transition.result = FlowTransition::kAnyResult;
      if (!in.Literal(":")) return Fail(error, "no ':' after always", line);
      if (!ParseAction(in, &transition)) return Fail(error, "bad action", line);
      state.transitions.push_back(transition);
      // In a do-while loop this jumps to the condition, so the semicolon test still runs and the
      // loop ends normally when none follows.
      continue;
    }
    // Several results can share one action: they are collected first, because the action comes
    // after the last of them.
    std::vector<uint32_t> results;
    do {
      uint32_t result = 0;
      if (!in.Number(&result)) return Fail(error, "bad result", line);
      results.push_back(result);
    } while (in.Literal("or"));
    if (!in.Literal(":") || !ParseAction(in, &transition)) return Fail(error, "bad action", line);
    // Stores one copy per result, differing in nothing else: "0 or 4: 167/144" becomes a
    // transition for 0 and another for 4, both to screen 167, state 144. Find can then compare
    // single numbers.
    for (uint32_t result : results) {
      transition.result = static_cast<int32_t>(result);
      state.transitions.push_back(transition);
    }
  } while (in.Literal(";"));
  // The loop also ends when something other than a semicolon follows an action, so leftover text
  // shows up here, for example a misspelt time-out bracket.
  if (!in.AtEnd()) return Fail(error, "text after the last transition", line);
  *out = std::move(state);
  return true;
}

// The table is parsed on the first call and the same vector is returned from then on.
// FindFlowState keeps pointers to its elements, so it must not be changed or rebuilt.
const std::vector<FlowState>& FlowStates() {
  static const std::vector<FlowState> states = ParseGraph();
  return states;
}

// Looks a state up by number in constant time; null means that no line with that number was
// loaded.
const FlowState* FindFlowState(uint32_t state) {
  static const std::vector<const FlowState*> index = [] {
    // Numbers without a line, such as 100 or 158, keep the null entry.
    std::vector<const FlowState*> table(kFlowStateLimit, nullptr);
    // The loop must bind by reference: the address of a copy would dangle after each round. If two
    // lines had the same number, the later one would win.
    for (const FlowState& record : FlowStates()) table[record.state] = &record;
    return table;
  }();
  // The range check comes first because callers may pass any number, while the table ends at
  // kFlowStateLimit.
  return state < kFlowStateLimit ? index[state] : nullptr;
}
