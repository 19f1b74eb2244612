"""Korean/English lines written for the tiny Marian fixture's SentencePiece models.

The lines are everyday phrases plus combinations of a few word lists, so the corpus is about three
hundred lines long, deterministic and free of any outside text.
"""

PHRASES = [
    ("안녕하세요.", "Hello."),
    ("안녕히 가세요.", "Goodbye."),
    ("감사합니다.", "Thank you."),
    ("고마워.", "Thanks."),
    ("죄송합니다.", "I am sorry."),
    ("괜찮아요.", "It is okay."),
    ("네.", "Yes."),
    ("아니요.", "No."),
    ("잘 지냈어요?", "How have you been?"),
    ("이름이 뭐예요?", "What is your name?"),
    ("제 이름은 민수예요.", "My name is Minsu."),
    ("만나서 반가워요.", "Nice to meet you."),
    ("지금 몇 시예요?", "What time is it now?"),
    ("오후 3시 30분이에요.", "It is 3:30 in the afternoon."),
    ("오늘은 2024년 5월 17일이에요.", "Today is May 17, 2024."),
    ("회의는 10시에 시작해요.", "The meeting starts at 10."),
    ("이거 얼마예요?", "How much is this?"),
    ("12,000원이에요.", "It is 12,000 won."),
    ("화장실이 어디예요?", "Where is the restroom?"),
    ("역까지 어떻게 가요?", "How do I get to the station?"),
    ("도와주세요!", "Help me!"),
    ("배고파.", "I am hungry."),
    ("피곤해요.", "I am tired."),
    ("날씨가 좋네요.", "The weather is nice."),
    ("비가 와요.", "It is raining."),
    ("내일 봐요.", "See you tomorrow."),
    ("전화 주세요.", "Please call me."),
    ("메일을 확인해 주세요.", "Please check the email."),
    ("파일을 보냈어요.", "I sent the file."),
    ("잠깐만 기다려 주세요.", "Please wait a moment."),
    ("천천히 말해 주세요.", "Please speak slowly."),
    ("한국어를 조금 해요.", "I speak a little Korean."),
    ("영어를 할 수 있어요?", "Can you speak English?"),
    ("맛있어요!", "It is delicious!"),
    ("물 한 잔 주세요.", "A glass of water, please."),
    ("커피 두 잔 주세요.", "Two coffees, please."),
    ("생일 축하해요!", "Happy birthday!"),
    ("새해 복 많이 받으세요.", "Happy new year."),
    ("사랑해.", "I love you."),
    ("좋은 아침이에요.", "Good morning."),
    ("잘 자요.", "Good night."),
    ("문을 닫아 주세요.", "Please close the door."),
    ("버스가 늦게 왔어요.", "The bus came late."),
    ("주말에 뭐 해요?", "What are you doing on the weekend?"),
    ("영화 보러 갈래?", "Do you want to go see a movie?"),
    ("1, 2, 3, 4, 5", "1, 2, 3, 4, 5"),
    ("전화번호는 010-1234-5678이에요.", "The phone number is 010-1234-5678."),
    ("방이 7개 있어요.", "There are 7 rooms."),
    ("가격이 25% 올랐어요.", "The price went up 25%."),
    ("OK, 알겠어요.", "OK, I see."),
]

SUBJECTS = [("저는", "I"), ("우리는", "we"), ("친구가", "my friend"), ("어머니는", "my mother"),
            ("선생님은", "the teacher"), ("동생이", "my sibling")]
OBJECTS = [("사과를 먹어요", "eats an apple"), ("책을 읽어요", "reads a book"),
           ("커피를 마셔요", "drinks coffee"), ("영화를 봐요", "watches a movie"),
           ("음악을 들어요", "listens to music"), ("편지를 써요", "writes a letter"),
           ("일을 해요", "works"), ("공부를 해요", "studies")]
PLACES = [("집에서", "at home"), ("학교에서", "at school"), ("회사에서", "at the office"),
          ("카페에서", "at a cafe"), ("공원에서", "in the park")]
TIMES = [("오늘", "today"), ("내일", "tomorrow"), ("어제", "yesterday"), ("아침에", "in the morning"),
         ("저녁에", "in the evening"), ("주말에", "on the weekend"), ("매일", "every day")]


def corpus_pairs():
    """Returns (Korean, English) pairs: the phrases, then the word-list combinations."""
    pairs = list(PHRASES)
    for s, (ko_s, en_s) in enumerate(SUBJECTS):
        for o, (ko_o, en_o) in enumerate(OBJECTS):
            for p, (ko_p, en_p) in enumerate(PLACES):
                ko_t, en_t = TIMES[(s + o + p) % len(TIMES)]
                pairs.append((f"{ko_t} {ko_s} {ko_p} {ko_o}.", f"{en_s.capitalize()} {en_o} {en_p} {en_t}."))
    return pairs


def korean_lines():
    return [ko for ko, _ in corpus_pairs()]


def english_lines():
    return [en for _, en in corpus_pairs()]
