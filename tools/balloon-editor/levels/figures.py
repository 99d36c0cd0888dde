"""The 45 balloon figures, one per animal level of assets/CSV/animal.csv.

Each figure is a drawing: named points (design units, x right, y up, facing right), chains
(each consecutive pair is an edge walked once) and spurs (an edge walked out and back: a fold,
as balloon legs, ears and horns are folded bubbles). make_levels.py turns each drawing into one
walk over all its edges, scales it into the play area and saves it with the editor.
"""

# level: (animal, start point, points, chains, spurs[, explicit path])
FIGURES = {
    1: ("Chick", "beak",
        "beak 108 72; crown 70 104; nape 50 76; tail 0 88; bottom 34 0; chest 80 28",
        [], "", "beak crown nape tail bottom chest beak"),
    2: ("Mouse", "tail",
        "tail 0 30; rump 30 14; ear1 38 62; ear2 62 88; head 68 52; nose 104 14",
        ["tail rump ear1 ear2 head nose rump"], ""),
    3: ("Snail", "low",
        "low 20 10; right 66 48; top 38 90; left 2 54; head 98 10; ant 106 44",
        ["low right top left low head ant"], ""),
    4: ("Ladybug", "neckL",
        "head 50 100; neckL 28 80; neckR 72 80; left 0 40; bottom 50 0; right 100 40",
        ["neckL head neckR neckL left bottom right neckR"], ""),
    5: ("Bee", "left",
        "top 50 84; wl 0 90; wr 100 90; left 34 46; right 66 46; sting 50 0",
        ["left wl top wr right sting left right"], ""),
    6: ("Butterfly", "t",
        "t 50 76; ul 4 98; ll 12 6; u 50 26; ur 96 98; lr 88 6",
        ["t ul ll u t ur lr u"], ""),
    7: ("Frog", "mid",
        "mid 50 74; el 28 94; hl 4 62; chin 50 38; fl 14 2; fr 86 2; hr 96 62; er 72 94",
        ["mid el hl chin hr er mid"], "hl fl; hr fr"),
    8: ("Hamster", "sl",
        "sl 30 80; el 16 98; sr 70 80; er 84 98; cr 100 40; br 70 2; bl 30 2; cl 0 40",
        ["sl sr cr br bl cl sl"], "sl el; sr er"),
    9: ("Rabbit", "hl",
        "hl 40 56; e1 26 100; e2 44 98; hr 60 56; e3 56 98; e4 74 100; cr 76 30; chin 50 12; cl 24 30",
        ["hl e1 e2 hl hr e3 e4 hr cr chin cl hl"], ""),
    10: ("Hedgehog", "nose",
         "nose 100 30; s1 82 58; p1 72 88; s2 60 64; p2 46 94; s3 32 64; p3 14 84; rear 2 40;"
         " bb 28 18; fb 26 0; bf 70 18; ff 72 0",
         ["nose s1 p1 s2 p2 s3 p3 rear bb bf nose"], "bb fb; bf ff"),
    11: ("Squirrel", "t5",
         "t5 38 66; t4 44 92; t3 18 98; t2 2 62; t1 18 18; rump 44 22; back 62 60; ear 80 92;"
         " nose 100 62; belly 76 26; foot 82 2",
         ["t5 t4 t3 t2 t1 rump back ear nose belly rump"], "belly foot"),
    12: ("Duck", "beak",
         "beak 100 80; top 78 98; nape 64 80; back 40 58; tail 2 74; belly 24 14; fa 30 0;"
         " chest 74 18; fb 66 0; throat 80 58; beakB 100 70",
         ["beak top nape back tail belly chest throat beakB beak"], "belly fa; chest fb"),
    13: ("Turtle", "sR",
         "sR 84 30; s3 74 66; s2 50 84; s1 24 66; sL 14 30; bl 32 30; lb 28 6; br 66 30;"
         " lf 70 6; head 100 46",
         ["sR s3 s2 s1 sL bl br sR head"], "bl lb; br lf"),
    14: ("Cat", "t3",
         "el 28 100; hm 46 84; er 64 100; hr 70 70; chin 46 54; hl 22 70; bl 18 8; br 74 8;"
         " t1 96 16; t2 100 48; t3 86 62; paws 46 8",
         ["t3 t2 t1 br bl chin hl el hm er hr chin br"], "chin paws"),
    15: ("Dog", "nose",
         "nose 100 74; top 78 94; ear 58 84; neck 62 62; back 18 62; tail 2 92; bh 18 34;"
         " bf 18 2; fh 62 34; ff 62 2; chin 84 60",
         ["nose top neck back bh fh neck chin nose"], "top ear; back tail; bh bf; fh ff"),
    16: ("Rooster", "beak",
         "beak 100 70; c1 88 84; k1 86 100; c2 78 88; k2 72 102; c3 66 86; nape 62 70;"
         " back 46 58; tf1 24 104; tf2 4 80; rump 14 44; belly 42 18; foot 44 -4; chest 76 36;"
         " wattle 90 58",
         ["beak c1 k1 c2 k2 c3 nape back tf1 tf2 rump belly chest wattle beak"], "belly foot"),
    17: ("Pig", "st",
         "st 100 62; sb 100 42; ht 80 80; ear 70 98; back 24 80; rump 4 56; tail 0 78;"
         " bb 24 22; lb 24 0; bf 70 22; lf 70 0; chin 84 34",
         ["st ht back rump bb bf chin sb st"], "ht ear; rump tail; bb lb; bf lf"),
    18: ("Sheep", "w0",
         "w0 20 80; w1 36 92; w2 52 82; w3 68 92; w4 78 74; h1 92 84; h2 100 56; h3 86 48;"
         " w5 80 42; w6 66 26; w7 50 36; w8 34 26; w9 16 34; w10 4 58; l1 66 0; l2 34 0",
         ["w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w0", "w4 h1 h2 h3 w4"], "w6 l1; w8 l2"),
    19: ("Goat", "horn",
         "nose 98 70; top 78 92; horn 62 106; neck 62 62; back 18 64; tail 6 80; bh 18 34;"
         " bf 18 0; fh 62 34; ff 62 0; chin 86 60; beard 88 42",
         ["nose top neck back bh fh neck chin nose"],
         "top horn; chin beard; back tail; bh bf; fh ff"),
    20: ("Parrot", "nape",
         "crown 60 100; beakTop 84 96; beakTip 92 74; beakB 78 78; chest 76 54; belly 64 22;"
         " tailR 56 -30; tailL 44 -28; back 40 40; nape 44 84; wing 52 54; foot 78 12",
         ["nape crown beakTop beakTip beakB chest belly tailR tailL back nape wing belly"],
         "belly foot"),
    21: ("Penguin", "hl",
         "top 50 100; hl 32 88; shL 24 66; botL 30 10; bo 50 8; botR 70 10; shR 76 66; hr 68 88;"
         " bc 50 64; flL 4 34; flR 96 34; fL 24 0; fR 76 0",
         ["hl top hr shR botR bo botL shL hl bc hr"], "shL flL; shR flR; botL fL; botR fR"),
    22: ("Raccoon", "t2",
         "nose 100 56; ht 80 78; e1 72 96; e2 90 92; mask 88 64; chin 82 44; neck 64 66;"
         " nb 64 36; lf 66 4; back 24 66; bb 24 36; lb 22 4; t1 12 80; t2 0 98; r1 20 92; r2 4 80",
         ["t2 t1 back neck ht nose chin neck nb bb back"],
         "ht e1; ht e2; nose mask; bb lb; nb lf; t1 r1; t1 r2"),
    23: ("Fox", "nose",
         "nose 102 58; ht 80 80; e1 72 102; e2 88 100; chin 82 50; neck 66 64; nb 66 36;"
         " lf 66 2; back 24 64; bb 24 36; lb 24 2; ta 2 90; tb 0 50",
         ["nose ht neck back bb nb neck chin nose", "back ta tb back"],
         "ht e1; ht e2; bb lb; nb lf"),
    24: ("Koala", "top",
         "top 50 84; hl 24 74; el1 0 98; el2 2 60; cheekL 20 40; chin 50 20; cheekR 80 40;"
         " hr 76 74; er1 100 98; er2 98 60; nose 50 46; bl 26 -28; br 74 -28",
         ["top hl el1 el2 hl cheekL chin cheekR hr er1 er2 hr top", "chin bl br chin"],
         "top nose"),
    25: ("Monkey", "t2",
         "top 50 100; hl 34 92; hr 66 92; eL 18 96; eR 82 96; jawL 38 74; jawR 62 74;"
         " chin 50 68; shL 34 58; shR 66 58; aL 10 30; aR 90 30; hipL 40 28; hipR 60 28;"
         " fL 32 0; fR 68 0; t1 18 8; t2 4 24",
         ["t2 t1 hipL hipR shR chin jawR hr top hl jawL chin shL hipL"],
         "hl eL; hr eR; shL aL; shR aR; hipL fL; hipR fR"),
    26: ("Kangaroo", "nose",
         "nose 98 84; ht 78 92; ear 72 108; neck 66 74; chin 84 74; chest 70 50; arm 88 52;"
         " knee 58 22; heel 48 2; foot 100 2; back 44 62; rump 36 30; tail 0 4",
         ["nose ht neck back rump knee chest neck chin nose", "knee heel foot knee"],
         "ht ear; chest arm; rump tail"),
    27: ("Cow", "h1",
         "h1 70 92; ht 80 76; h2 92 90; nose 100 64; nb 100 40; jaw 80 40; neck 66 66;"
         " back 14 66; tail 2 38; bb 14 30; lb1 14 0; bm 28 30; lb2 28 0; bf2 54 30; lf2 54 0;"
         " bf 66 30; lf 66 0; udder 40 18",
         ["h1 ht h2", "neck ht nose nb jaw neck back bb bm bf2 bf neck"],
         "back tail; bb lb1; bm lb2; bf2 lf2; bf lf; bm udder"),
    28: ("Horse", "hoof1",
         "nose 100 66; ht 84 96; ear 78 108; nk1 66 78; wither 56 62; back 16 62; bb 16 32;"
         " bm 28 32; bf2 54 32; bf 66 32; chest 74 46; jaw 90 62; mn1 56 88; mn2 46 74;"
         " tail 0 30; hoof1 16 0; hoof2 28 0; hoof3 54 0; hoof4 66 0",
         ["nose ht nk1 wither back bb bm bf2 bf chest jaw nose"],
         "ht ear; nk1 mn1; wither mn2; back tail; bb hoof1; bm hoof2; bf2 hoof3; bf hoof4"),
    29: ("Zebra", "nose",
         "nose 100 64; ht 82 90; ear 78 104; nk 68 74; wither 58 62; s1 46 62; s2 34 62;"
         " s3 24 62; back 14 62; tail 0 34; bb 14 30; bf 66 30; chest 74 44; jaw 90 58;"
         " mn 58 84; st1 44 40; st2 32 40; st3 22 42; l1 14 0; l2 66 0",
         ["nose ht nk wither s1 s2 s3 back bb bf chest jaw nose"],
         "ht ear; nk mn; s1 st1; s2 st2; s3 st3; back tail; bb l1; bf l2"),
    30: ("Deer", "nose",
         "nose 100 70; ht 84 88; a1 80 102; b1 94 110; a2 72 114; b2 84 124; tip 62 128;"
         " ear 72 92; jaw 90 64; neck 70 60; back 20 62; tail 8 72; bb 20 34; lb 20 0;"
         " bf 66 34; lf 66 0",
         ["nose ht neck back bb bf neck jaw nose"],
         "ht a1; a1 b1; a1 a2; a2 b2; a2 tip; ht ear; back tail; bb lb; bf lf"),
    31: ("Flamingo", "beak",
         "beak 90 94; head 80 110; n3 66 106; n2 60 88; n1 74 76; bf 80 56; bt 54 66;"
         " bb 22 58; bbot 52 44; knee 52 18; foot 52 -10; bent 68 26; tail 6 66",
         ["beak head n3 n2 n1 bf bt bb bbot bf"], "bbot knee; knee foot; knee bent; bb tail"),
    32: ("Peacock", "chest",
         "base 58 30; f1 53 86; f2 34 81; f3 18 70; f4 7 54; f5 2 35; f6 4 16; belly 70 14;"
         " foot 70 0; chest 82 40; neck 84 62; head 90 76; crest 86 92; beak 102 74",
         ["chest base belly chest neck head beak"],
         "base f1; base f2; base f3; base f4; base f5; base f6; belly foot; head crest"),
    33: ("Panda", "top",
         "top 50 90; earL1 22 104; earL2 10 86; hl 24 78; cl 14 50; chin 50 30; cr 86 50;"
         " hr 76 78; earR1 78 104; earR2 90 86; nose 50 50; eL 30 66; eR 70 66;"
         " bl 24 0; br 76 0; pawL 0 24; pawR 100 24",
         ["top hl earL1 earL2 hl cl chin cr hr earR1 earR2 hr top", "chin bl br chin"],
         "chin nose; nose eL; nose eR; cl pawL; cr pawR"),
    34: ("Tiger", "tt",
         "nose 100 60; ht 84 80; e1 78 92; e2 90 90; jaw 86 48; neck 70 64; s1 56 64;"
         " s2 42 64; s3 28 64; back 16 64; bb 16 32; bf 70 32; st1 54 44; st2 40 44;"
         " st3 26 44; l1 16 0; l2 70 0; t1 4 80; t2 -6 96; tt 4 112",
         ["tt t2 t1 back s3 s2 s1 neck ht nose jaw neck bf bb back"],
         "ht e1; ht e2; s1 st1; s2 st2; s3 st3; bb l1; bf l2"),
    35: ("Lion", "c",
         "c 50 50; f0 50 74; f1 67 67; f2 74 50; f3 67 33; f4 50 26; f5 33 33; f6 26 50;"
         " f7 33 67; r0 50 100; r1 86 86; r2 100 50; r3 86 14; r4 50 0; r5 14 14; r6 0 50;"
         " r7 14 86",
         ["c f0 f1 f2 f3 f4 f5 f6 f7 f0"],
         "f0 r0; f1 r1; f2 r2; f3 r3; f4 r4; f5 r5; f6 r6; f7 r7"),
    36: ("Giraffe", "nose",
         "nose 100 150; ht 82 162; o1 78 178; o2 90 176; ear 68 166; jaw 94 140; nt 70 128;"
         " nf 88 118; withers 56 72; back 4 66; tail -8 42; bb 4 44; bm 18 44; bf2 52 44;"
         " bf 64 46; chest 74 60; l1 4 0; l2 18 0; l3 52 0; l4 64 0",
         ["nose ht nt withers back bb bm bf2 bf chest nf jaw nose"],
         "ht o1; ht o2; ht ear; back tail; bb l1; bm l2; bf2 l3; bf l4"),
    37: ("Hippo", "ut",
         "ut 100 70; snout 80 72; ear1 70 88; ear2 76 88; ht 66 80; back 20 78; rump 4 56;"
         " tail 0 70; bb 22 26; bm 34 26; bf2 56 26; bf 66 26; chin 80 34; lt 100 42;"
         " hinge 74 56; l1 22 4; l2 34 4; l3 56 4; l4 66 4",
         ["ut snout ht back rump bb bm bf2 bf chin lt hinge ut"],
         "ht ear1; ht ear2; rump tail; bb l1; bm l2; bf2 l3; bf l4"),
    38: ("Rhino", "nose",
         "nose 100 56; h1 96 84; h2 84 76; ht 76 70; ear 66 88; back 20 74; rump 4 52;"
         " tail 0 66; bb 20 28; bm 32 28; bf2 56 28; bf 68 28; jaw 84 40; l1 20 4; l2 32 4;"
         " l3 56 4; l4 68 4",
         ["nose ht back rump bb bm bf2 bf jaw nose"],
         "nose h1; ht h2; ht ear; rump tail; bb l1; bm l2; bf2 l3; bf l4"),
    39: ("Elephant", "trunk3",
         "ht 70 96; back 24 90; rump 6 64; tail 0 40; bb 20 28; bm 32 28; bf2 58 28; bf 70 28;"
         " chin 78 40; face 86 64; brow 84 86; ear1 50 84; ear2 44 52; ear3 62 46;"
         " trunk1 98 48; trunk2 100 16; trunk3 90 8; tusk 100 36; l1 20 0; l2 32 0; l3 58 0;"
         " l4 70 0",
         ["trunk3 trunk2 trunk1 face brow ht back rump bb bm bf2 bf chin face",
          "ht ear1 ear2 ear3 ht"],
         "chin tusk; rump tail; bb l1; bm l2; bf2 l3; bf l4"),
    40: ("Mammoth", "tr3",
         "dome 66 104; w1 52 96; w2 40 100; w3 28 92; w4 16 94; rump 4 66; tail 0 44;"
         " bb 20 28; bm 32 28; bf2 56 28; bf 68 28; chin 76 40; face 84 66; tr1 96 44;"
         " tr2 98 14; tr3 88 6; tu1 92 28; tu2 104 36; l1 20 0; l2 32 0; l3 56 0; l4 68 0",
         ["tr3 tr2 tr1 face dome w1 w2 w3 w4 rump bb bm bf2 bf chin face"],
         "rump tail; chin tu1; tu1 tu2; bb l1; bm l2; bf2 l3; bf l4"),
    41: ("Dolphin", "back1",
         "snout 100 46; brow 82 60; back1 62 66; fin 54 90; back2 44 66; peduncle 14 50;"
         " fl1 0 70; fl2 2 30; belly 40 34; flip 54 16; chin 82 40; eye 86 52",
         ["snout brow back1 fin back2 back1", "back2 peduncle fl1 fl2 peduncle belly chin snout"],
         "belly flip; brow eye"),
    42: ("Whale", "sp2",
         "blow 58 76; sp1 46 100; sp2 58 108; sp3 70 100; top 80 72; front 100 46; chin 86 20;"
         " belly 44 12; flip 58 0; tailb 14 42; fl1 -2 72; fl2 16 80; back 34 66; mouth 74 40",
         ["blow top front chin belly tailb fl1 fl2 tailb back blow"],
         "blow sp1; blow sp2; blow sp3; front mouth; belly flip"),
    43: ("T-Rex", "tail",
         "tail 0 60; hip 34 62; back 56 84; neck 70 96; skull 96 100; snout 104 84; t1 96 80;"
         " t2 88 84; jaw 80 70; throat 66 70; chest 64 52; arm1 74 50; arm2 78 40; belly 44 42;"
         " knee 42 22; foot1 52 0; heel 34 0; knee2 30 26; foot2 22 0",
         ["tail hip back neck skull snout t1 t2 jaw throat chest belly hip tail",
          "belly knee foot1 heel knee belly"],
         "chest arm1; arm1 arm2; hip knee2; knee2 foot2"),
    44: ("Unicorn", "hoof1",
         "nose 100 66; ht 84 96; horn 96 124; ear 78 108; nk1 66 78; wither 56 62; back 16 62;"
         " bb 16 32; bm 28 32; bf2 54 32; bf 66 32; chest 74 46; jaw 90 62; mn1 58 96;"
         " mn2 50 84; mn3 42 72; tail 0 40; tail2 -4 14; hoof1 16 0; hoof2 28 0; hoof3 54 0;"
         " hoof4 66 0",
         ["nose ht nk1 wither back bb bm bf2 bf chest jaw nose"],
         "ht horn; ht ear; nk1 mn1; nk1 mn2; wither mn3; back tail; tail tail2; bb hoof1;"
         " bm hoof2; bf2 hoof3; bf hoof4"),
    45: ("Dragon", "t3",
         "t3 -8 30; t2 0 48; t1 10 30; rump 24 40; back 40 50; wt 58 102; wa 42 80; wb 20 94;"
         " sh 66 52; n1 76 70; ht 86 86; horn 78 100; snout 102 82; jaw 94 72; n2 82 60;"
         " chest 72 36; bf 62 24; bb 36 24; l1 36 2; l2 62 2; f1 112 92",
         ["t3 t2 t1 rump back wt wa wb back sh n1 ht snout jaw n2 chest bf bb rump"],
         "ht horn; snout f1; bb l1; bf l2"),
}
