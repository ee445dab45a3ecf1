"""Level data shared by the generator and the checker.

POSITIONS is the game's level content table: the design-space centre (x right,
y up from the bottom edge) of objects 1..10 of each level. It must stay equal
to the table compiled into the game.

THEMES gives each level its scene, its ten hidden objects (emoji and a caption
for the thumbnail card) and the decoy emoji that crowd its background. No decoy
of a level may repeat one of that level's objects.
"""

DESIGN_W, DESIGN_H = 1024, 768
PANEL_TOP = 110          # design y of the top of the panel strip
OBJECT_MIN, OBJECT_MAX = 48, 72
EDGE_OBJECT_MIN = 44     # an object against a side edge shrinks to this to stay wholly inside

POSITIONS = {
    1: [(293, 194), (616, 482), (625, 187), (607, 303), (941, 426), (69, 177), (437, 259), (799, 534), (80, 416), (363, 325)],
    2: [(783, 172), (884, 452), (349, 562), (205, 224), (255, 480), (672, 275), (155, 314), (927, 219), (755, 485), (48, 262)],
    3: [(897, 301), (89, 374), (621, 165), (662, 301), (558, 560), (345, 497), (305, 289), (146, 163), (488, 185), (77, 292)],
    4: [(505, 485), (803, 372), (36, 519), (548, 213), (873, 614), (399, 168), (228, 349), (275, 636), (1000, 357), (44, 291)],
    5: [(991, 257), (603, 553), (45, 210), (851, 638), (325, 615), (353, 348), (680, 171), (939, 159), (952, 468), (44, 348)],
    6: [(212, 509), (527, 216), (63, 250), (809, 271), (730, 505), (925, 631), (523, 385), (987, 256), (229, 600), (468, 495)],
    7: [(669, 423), (110, 232), (147, 640), (707, 190), (309, 208), (873, 388), (479, 159), (990, 585), (86, 511), (739, 627)],
    8: [(598, 199), (317, 560), (828, 232), (302, 321), (124, 288), (950, 390), (169, 518), (974, 213), (613, 518), (77, 376)],
    9: [(109, 348), (522, 659), (797, 176), (411, 180), (194, 614), (362, 345), (429, 535), (785, 542), (24, 515), (649, 283)],
    10: [(161, 307), (920, 636), (443, 653), (404, 266), (974, 166), (33, 148), (796, 358), (674, 142), (67, 508), (1002, 483)],
}

THEMES = {
    1: dict(name="Kitchen",
            objects=[("🫖", "Teapot"), ("🥄", "Spoon"), ("🍳", "Pan"), ("🧂", "Salt"), ("🥕", "Carrot"),
                     ("🍋", "Lemon"), ("🧁", "Cupcake"), ("🥖", "Baguette"), ("🍴", "Cutlery"), ("🧀", "Cheese")],
            decoys="🍞🥐🥨🥯🧇🥞🍅🍆🥔🧅🧄🌶🥒🥦🍄🥚🥛🍯🥫🍪🍩🍰🥧🍎🍐🍊🍌🍇🍓🍒🍑🥭🍍🥝🍽🔪🥣☕🍵🧈🫙🥗🍲🥘🧃🍶"),
    2: dict(name="Garden",
            objects=[("🌻", "Sunflower"), ("🐌", "Snail"), ("🪴", "Pot plant"), ("🐝", "Bee"), ("🍄", "Mushroom"),
                     ("🐞", "Ladybug"), ("🌷", "Tulip"), ("🦋", "Butterfly"), ("🪣", "Bucket"), ("🐸", "Frog")],
            decoys="🌸🌼🌺🌹🥀🌱🌿☘🍀🍁🍂🍃🌾🌵🌳🌲🐛🐜🪲🦗🕷🐦🐤🐇🦔🐿🪺🌽🍅🥬🐢🪱🪻💐🏵🐥🪨🍓"),
    3: dict(name="Beach",
            objects=[("🐚", "Shell"), ("🦀", "Crab"), ("⛱", "Parasol"), ("🕶", "Sunglasses"), ("🩴", "Flip-flop"),
                     ("🐠", "Fish"), ("🍦", "Ice cream"), ("🦩", "Flamingo"), ("🏐", "Ball"), ("🥥", "Coconut")],
            decoys="🐟🐡🦈🐙🦑🦐🦞🐬🐳🦭🐢🌴🌊☀🩱👙🩳👒🧴🚤⛵🛟🍹🍉🦪🪼⚓🪸🏝🧜🍧🥤🪁🐧⭐"),
    4: dict(name="Study",
            objects=[("🖋", "Pen"), ("📎", "Paperclip"), ("🔍", "Magnifier"), ("🕯", "Candle"), ("📜", "Scroll"),
                     ("✂", "Scissors"), ("📐", "Set square"), ("🗝", "Old key"), ("⏳", "Hourglass"), ("🖼", "Picture")],
            decoys="📕📗📘📙📓📔📒📃📄📑📰🗞✏✒🖊🖌🖍📝📏📌📍🗂📁📂🗃💼🔖🏷🕰⌚📖🪶🧾🗒🗓✉🧭🌐💡"),
    5: dict(name="Attic",
            objects=[("🧸", "Teddy"), ("🎩", "Top hat"), ("🪆", "Doll"), ("🧳", "Suitcase"), ("🎻", "Violin"),
                     ("📻", "Radio"), ("🪞", "Mirror"), ("🪔", "Oil lamp"), ("🧶", "Yarn"), ("🪀", "Yo-yo")],
            decoys="📦🗃🧺🕯🔦🏮🧵🪡👒👢👞🥾🧥👗👘🎒👜👛🌂☂🪕🎸🎺🥁📷📺☎⏰🕰🧦🧤🧣🖼🪜🧹🗝💡🪶🕸"),
    6: dict(name="Forest",
            objects=[("🦉", "Owl"), ("🦊", "Fox"), ("🦔", "Hedgehog"), ("🐿", "Chipmunk"), ("🦌", "Deer"),
                     ("🪵", "Log"), ("🪺", "Nest"), ("🦡", "Badger"), ("🕸", "Web"), ("🐗", "Boar")],
            decoys="🌲🌳🍂🍁🍃🌿🌱🍄🌰🐛🐌🐜🪲🐞🦗🕷🐸🦎🐍🐦🐇🐻🐺🪨☘🍀🌾🫐🍓🪶🦇🦫🐾🪷🌼🐢"),
    7: dict(name="Market",
            objects=[("🧺", "Basket"), ("🍉", "Melon"), ("🥑", "Avocado"), ("🍍", "Pineapple"), ("🧅", "Onion"),
                     ("🍆", "Eggplant"), ("🌽", "Corn"), ("🥭", "Mango"), ("🥜", "Peanuts"), ("🧃", "Juice")],
            decoys="🍎🍏🍐🍊🍋🍌🍇🍓🫐🍈🍒🍑🥝🍅🥥🥔🥕🌶🫑🥒🥬🥦🧄🍄🥐🍞🥖🧀🥚🍯🫘🫚🫛💰🏷🛒🪙🧂"),
    8: dict(name="Workshop",
            objects=[("🔨", "Hammer"), ("🔧", "Wrench"), ("🪛", "Screwdriver"), ("🪚", "Saw"), ("⚙", "Gear"),
                     ("🔩", "Bolt"), ("🧲", "Magnet"), ("🪓", "Axe"), ("🗜", "Clamp"), ("🧰", "Toolbox")],
            decoys="🛠⛏⚒🔗⛓🪝🧱🪵🪜🔦💡🔌🔋🪫🧪⚖🦺🧤📏📐✂🖌🪣🧯🛢⚗🔬🧷🪤📎🔑🗝🪢🧵🪙⌛"),
    9: dict(name="Toy room",
            objects=[("🪁", "Kite"), ("🎲", "Dice"), ("🧩", "Puzzle"), ("🚂", "Train"), ("🎈", "Balloon"),
                     ("🤖", "Robot"), ("🪅", "Pinata"), ("🛼", "Skate"), ("🎯", "Target"), ("🦖", "Dino")],
            decoys="🧸🪆🪀🎮🕹🃏🎨🖍⚽🏀🏈⚾🎾🏐🏉🥏🎳🪃🚗🚕🚙🚌🚓🚒🛴🚲🛹🎁🎀🪄🎺🥁🦄🐶🐱🐰🐼🌈🍭"),
    10: dict(name="Space",
             objects=[("🚀", "Rocket"), ("🛸", "UFO"), ("🪐", "Planet"), ("🌙", "Moon"), ("☄", "Comet"),
                      ("🛰", "Satellite"), ("👽", "Alien"), ("🔭", "Telescope"), ("🌍", "Earth"), ("🌟", "Star")],
             decoys="✨💫🌠🌑🌒🌓🌔🌕🌖🌗🌘☀🌞🌛🌜🌚👾📡💎🔮🧿🪨⚡🌀🎇🌝🛎🧲🔋💠🔆🎆🪩🧊🌋🌐🫧"),
}


def object_name(level, k):
    return f"L{level}_object_{k:02d}.png"


def thumb_name(level, k):
    return f"L{level}_thumb_{k:02d}.png"


def bg_name(level):
    return f"L{level}_bg.png"
